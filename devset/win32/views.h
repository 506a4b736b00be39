#pragma once
// The view interfaces of the dialog logic on Windows: message boxes, the
// progress dialog and the file dialogs.
#include "ui/operations.h"
#include "win32/framework.h"

namespace qx::devset::win {

class MessageView final : public IMessageView {
 public:
  explicit MessageView(HWND window) : window_(window) {}
  MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) override;

 private:
  HWND window_;
};

UINT MessageBoxStyle(MessageIcon icon, MessageButtons buttons);

class ProgressRunner final : public IProgressRunner {
 public:
  ProgressRunner(HWND mainDialog, IClock& clock) : mainDialog_(mainDialog), clock_(clock) {}
  std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                   bool withParent) override;

 private:
  HWND mainDialog_;
  IClock& clock_;
};

class FileDialogView final : public IFileDialog {
 public:
  explicit FileDialogView(HWND owner) : owner_(owner) {}
  std::optional<std::u16string> AskSave(const std::u16string& defaultExtension,
                                        const std::u16string& fileName,
                                        const std::u16string& filter) override;
  std::optional<std::u16string> AskOpen(const std::u16string& defaultExtension,
                                        const std::u16string& filter) override;

 private:
  std::optional<std::u16string> Ask(bool save, const std::u16string& defaultExtension,
                                    const std::u16string& fileName, const std::u16string& filter);
  HWND owner_;
};

}  // namespace qx::devset::win
