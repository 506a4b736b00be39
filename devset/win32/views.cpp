/*
 * Turns the dialog logic's requests for messages and progress into Win32 dialogs and their results
 * back into its own types. Show builds the style with MessageBoxStyle and maps the button pressed;
 * Run blocks in a modal dialog until the procedure's dialog ends.
 */
#include "win32/views.h"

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
  // Every answer other than IDCANCEL counts as Ok.
  return answer == IDCANCEL ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

std::int32_t ProgressRunner::Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                                 bool withParent) {
  auto dialog =
      std::make_shared<CProgressDlg>(withParent ? mainDialog_ : nullptr, std::move(procedure), text);
  INT_PTR result = dialog->DoModal();
  // A negative result, such as the -1 of a dialog that could not be created, is reported as 0.
  return result < 0 ? 0 : static_cast<std::int32_t>(result);
}

}  // namespace qx::devset::win
