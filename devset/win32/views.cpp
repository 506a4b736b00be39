#include "win32/views.h"

#include <commdlg.h>
#include <shlobj.h>

#include "ui/files.h"
#include "win32/progress_dlg.h"

namespace qx::devset::win {

UINT MessageBoxStyle(MessageIcon icon, MessageButtons buttons) {
  UINT style = buttons == MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  switch (icon) {
    case MessageIcon::Information:
      style |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Error:
      style |= MB_ICONERROR;
      break;
    case MessageIcon::Exclamation:
      style |= MB_ICONEXCLAMATION;
      break;
    case MessageIcon::None:
      break;
  }
  return style;
}

MessageAnswer MessageView::Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) {
  int answer = DialogMessageBox(window_, MessageBoxStyle(icon, buttons), text);
  return answer == IDCANCEL ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

std::int32_t ProgressRunner::Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                                 bool withParent) {
  auto dialog =
      std::make_shared<CProgressDlg>(withParent ? mainDialog_ : nullptr, std::move(procedure), text, clock_);
  INT_PTR result = dialog->DoModal();
  return result < 0 ? 0 : static_cast<std::int32_t>(result);
}

namespace {

// "Text|*.x|All|*.*||" -> the double-zero terminated list of the dialog.
std::wstring FilterList(const std::u16string& filter) {
  std::wstring list = W(filter);
  for (auto& c : list) {
    if (c == L'|') c = L'\0';
  }
  list.push_back(L'\0');
  return list;
}

std::optional<std::u16string> DocumentsFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
    return std::nullopt;
  return U(path);
}

}  // namespace

std::optional<std::u16string> FileDialogView::Ask(bool save, const std::u16string& defaultExtension,
                                                  const std::u16string& fileName,
                                                  const std::u16string& filter) {
  wchar_t current[MAX_PATH] = {};
  wchar_t system[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  GetSystemDirectoryW(system, MAX_PATH);
  std::wstring initialDir;
  if (auto folder = AvoidSystemFolder(U(current), U(system), DocumentsFolder())) initialDir = W(*folder);

  std::wstring filters = FilterList(filter);
  std::wstring extension = W(defaultExtension);
  std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
  std::wstring name = W(fileName);
  name.copy(file.data(), std::min(name.size(), file.size() - 1));

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner_;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = extension.c_str();
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (save) ofn.Flags |= OFN_OVERWRITEPROMPT;
  BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) return std::nullopt;
  return U(file.data());
}

std::optional<std::u16string> FileDialogView::AskSave(const std::u16string& defaultExtension,
                                                      const std::u16string& fileName,
                                                      const std::u16string& filter) {
  return Ask(true, defaultExtension, fileName, filter);
}

std::optional<std::u16string> FileDialogView::AskOpen(const std::u16string& defaultExtension,
                                                      const std::u16string& filter) {
  return Ask(false, defaultExtension, u"", filter);
}

}  // namespace qx::devset::win
