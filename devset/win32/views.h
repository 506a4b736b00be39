#pragma once
// The view interfaces of the dialog logic on Windows: message boxes and the
// progress dialog (the file dialogs are in file_dialogs.h).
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
  explicit ProgressRunner(HWND mainDialog) : mainDialog_(mainDialog) {}
  std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                   bool withParent) override;

 private:
  HWND mainDialog_;
};

}  // namespace qx::devset::win
