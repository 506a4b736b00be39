/*
 * Shows a save or open file dialog and returns the chosen path, or nothing. AskSave and AskOpen
 * pack their arguments into a FileDialogRequest; Ask adds a folder and tries AskItemDialog first.
 * AskCommonDialog runs when the item dialog could not be created, not when the user cancelled it.
 * The item dialog needs COM initialised on the calling thread.
 */
#include "win32/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <vector>

#include "ui/files.h"

namespace qx::devset::win {
namespace {

// Releases a COM interface when it goes.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  // Where a COM call stores the new pointer. A pointer held before is not released, so use it on
  // an empty ComRef.
  void** Out() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

std::optional<std::u16string> DocumentsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
    return std::nullopt;
  return U(path);
}

// The shell's item dialog: the chosen path, or nothing when the user
// cancelled. `created` tells whether the dialog could be created at all;
// when it could not, the caller falls back to the common dialog.
std::optional<std::u16string> AskItemDialog(HWND owner, const FileDialogRequest& r, bool& created) {
  created = false;
  ComRef<::IFileDialog> dialog;
  HRESULT hr = CoCreateInstance(r.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.Out());
  if (FAILED(hr) || dialog.Get() == nullptr) return std::nullopt;
  // From here on an empty result is final: Ask sees the flag and shows no second dialog after a
  // cancel.
  created = true;

  std::vector<FileFilter> filters = SplitFileFilter(r.filter);
  std::vector<std::wstring> texts;
  texts.reserve(filters.size() * 2);
  for (const auto& f : filters) {
    texts.push_back(W(f.description));
    texts.push_back(W(f.pattern));
  }
  // The specs point into texts, so they are built after texts has its last element. Two filters
  // give four texts, and the loop at i = 0 and 2 makes two specs.
  std::vector<COMDLG_FILTERSPEC> specs;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  if (!specs.empty()) {
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    dialog->SetFileTypeIndex(1);
  }
  if (!r.defaultExtension.empty()) dialog->SetDefaultExtension(W(r.defaultExtension).c_str());
  if (!r.fileName.empty()) dialog->SetFileName(W(r.fileName).c_str());

  FILEOPENDIALOGOPTIONS options = 0;
  // Starts from the dialog's own defaults, so that the bits not named below keep their values.
  dialog->GetOptions(&options);
  // FOS_FORCEFILESYSTEM limits the choice to items with a file path, which GetDisplayName asks for
  // below; FOS_NOCHANGEDIR keeps the current folder, which Ask reads on the next call.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (r.save) {
    options |= FOS_OVERWRITEPROMPT;
  } else {
    // As with the older dialog: a name that does not exist is handed to
    // the import, which reports the file it cannot read.
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_FILEMUSTEXIST);
  }
  dialog->SetOptions(options);

  // False for an empty path or one the shell cannot resolve; the dialog then opens without that
  // folder being set.
  auto folderItem = [](const std::u16string& path, ComRef<IShellItem>& item) {
    return !path.empty() &&
           SUCCEEDED(SHCreateItemFromParsingName(W(path).c_str(), nullptr, IID_IShellItem, item.Out()));
  };
  ComRef<IShellItem> start;
  ComRef<IShellItem> fallback;
  if (folderItem(r.startFolder, start)) dialog->SetFolder(start.Get());
  if (folderItem(r.defaultFolder, fallback)) dialog->SetDefaultFolder(fallback.Get());

  // Show reports a cancel as a failure code, so a cancel and an error end alike.
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  ComRef<IShellItem> item;
  if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(item.Out()))) || item.Get() == nullptr)
    return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::nullopt;
  // Copied first, because the shell allocated the path and it must be freed with CoTaskMemFree.
  std::u16string chosen = U(path);
  CoTaskMemFree(path);
  return chosen;
}

// The older common dialog, with the same request.
std::optional<std::u16string> AskCommonDialog(HWND owner, const FileDialogRequest& r) {
  // Builds the list the common dialog expects: description and pattern each end in a null, and one
  // more null closes the list. push_back is used because appending a null as a string literal
  // would add nothing.
  std::wstring filters;
  for (const auto& f : SplitFileFilter(r.filter)) {
    filters += W(f.description);
    filters.push_back(L'\0');
    filters += W(f.pattern);
    filters.push_back(L'\0');
  }
  filters.push_back(L'\0');
  std::wstring extension = W(r.defaultExtension);
  std::wstring folder = W(r.startFolder);
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  std::wstring name = W(r.fileName);
  // The buffer holds 260 * 4 = 1040 characters, zeroed; at most 1039 are copied, so the name stays
  // terminated and a longer one is cut.
  name.copy(file.data(), std::min(name.size(), file.size() - 1));

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (r.save) ofn.Flags |= OFN_OVERWRITEPROMPT;
  BOOL ok = r.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) return std::nullopt;
  return U(file.data());
}

}  // namespace

std::optional<std::u16string> FileDialogView::Ask(FileDialogRequest request) {
  wchar_t current[MAX_PATH] = {};
  wchar_t system[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  GetSystemDirectoryW(system, MAX_PATH);
  // The older dialog starts in the current folder by itself; the item
  // dialog is told to, unless it remembers a folder of its own.
  if (auto folder = AvoidSystemFolder(U(current), U(system), DocumentsFolder())) {
    request.startFolder = *folder;
  } else {
    request.defaultFolder = U(current);
  }

  bool created = false;
  auto chosen = AskItemDialog(owner_, request, created);
  if (created) return chosen;
  return AskCommonDialog(owner_, request);
}

std::optional<std::u16string> FileDialogView::AskSave(const std::u16string& defaultExtension,
                                                      const std::u16string& fileName,
                                                      const std::u16string& filter) {
  // The values follow the field order of FileDialogRequest; Ask sets one of the two folders left
  // empty.
  return Ask({true, defaultExtension, fileName, filter, {}, {}});
}

std::optional<std::u16string> FileDialogView::AskOpen(const std::u16string& defaultExtension,
                                                      const std::u16string& filter) {
  return Ask({false, defaultExtension, {}, filter, {}, {}});
}

}  // namespace qx::devset::win
