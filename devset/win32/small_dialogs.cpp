/*
 * Moves data between three modal dialogs and their callers. OnInitDialog fills the controls from
 * what the constructor or the string resources gave, OnOK reads them back into a public field, and
 * EndDialog ends the modal loop with a code. The caller therefore reads the field after the dialog
 * has closed.
 */
#include "win32/small_dialogs.h"

#include "app/text.h"
#include "comm/discovery.h"
#include "comm/message_ids.h"
#include "qx/version.h"
#include "ui/dialog_logic.h"

namespace qx::devset::win {

CSelectDlg::CSelectDlg(ModelList models, HWND parent, IHost& host)
    : Dialog(ids::kSelectDialog, parent), Models(std::move(models)), host_(host) {}

BOOL CSelectDlg::OnInitDialog() {
  std::u16string caption = LoadText(ids::kStrTitle);
  SetWindowTextW(Hwnd(), W(caption).c_str());
  list_.Attach(Item(ids::kSelectList));
  std::vector<std::u16string> names;
  for (const auto& m : Models) names.push_back(m.Name);
  // Without any printer to offer, the dialog reports it and closes itself as if cancelled, so
  // SelectedPrinter stays empty.
  if (!FillPrinterList(host_, list_, names)) {
    StartupMessageBox(u"", LoadText(msg::kNoCompatiblePrinter), caption, MB_OK | MB_ICONERROR);
    EndDialog(IDCANCEL);
  }
  return TRUE;
}

void CSelectDlg::OnOK() {
  // The text is read before EndDialog, while the combo box still exists.
  SelectedPrinter = WindowText(list_.Hwnd());
  EndDialog(IDOK);
}

COptionDlg::COptionDlg(const std::u16string& settingsFile, HWND parent)
    : Dialog(ids::kOptionDialog, parent), NoDisplay(OptionBoxTicked(settingsFile)) {}

BOOL COptionDlg::OnInitDialog() {
  CheckDlgButton(Hwnd(), ids::kNoDisplayCheck, NoDisplay ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void COptionDlg::OnOK() {
  NoDisplay = IsDlgButtonChecked(Hwnd(), ids::kNoDisplayCheck) == BST_CHECKED;
  // The choice leaves twice, in NoDisplay and as the dialog's result code.
  EndDialog(NoDisplay ? kOptionTicked : kOptionClear);
}

BOOL CAboutDlg::OnInitDialog() {
  // The u prefix extends to the adjacent QX_VERSION literal, which makes the argument UTF-16.
  VersionText = FormatS(LoadText(ids::kStrVersion), {u"" QX_VERSION});
  NoticeText = FormatS(LoadText(ids::kStrNotice), {kNoticeYear});
  SetDlgItemTextW(Hwnd(), ids::kVersionText, W(VersionText).c_str());
  SetDlgItemTextW(Hwnd(), ids::kNoticeText, W(NoticeText).c_str());
  return TRUE;
}

}  // namespace qx::devset::win
