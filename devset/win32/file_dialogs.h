#pragma once
// The save and open dialogs of the main dialog: the shell's item dialogs
// (IFileSaveDialog, IFileOpenDialog); the common dialogs of the older API
// only when the shell's cannot be created. Both get the same filters, default
// name and extension, overwrite prompt and start folder.
#include "ui/operations.h"
#include "win32/framework.h"

namespace qx::devset::win {

// What one file dialog asks for.
struct FileDialogRequest {
  bool save = false;
  std::u16string defaultExtension;  // without the dot
  std::u16string fileName;          // offered name ("" for none)
  std::u16string filter;            // "Text|*.x|All|*.*||"
  std::u16string startFolder;       // always start here ("" for none)
  std::u16string defaultFolder;     // start here unless the dialog remembers a folder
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
  std::optional<std::u16string> Ask(FileDialogRequest request);
  HWND owner_;
};

}  // namespace qx::devset::win
