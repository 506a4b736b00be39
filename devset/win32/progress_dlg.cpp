#include "win32/progress_dlg.h"

#include <commctrl.h>

#include <thread>

namespace qx::devset::win {

CProgressDlg::CProgressDlg(HWND parent, std::shared_ptr<IProgressProcedure> procedure, std::u16string text,
                           IClock& clock)
    : Dialog(ids::kProgressDialog, parent),
      centreOn_(parent),
      work_(std::make_shared<Work>()),
      text_(std::move(text)),
      clock_(clock) {
  work_->procedure = std::move(procedure);
  // Centred over the parent only, by the initialisation.
  CentreOnOpen = false;
}

bool CProgressDlg::PreTranslate(MSG& msg) {
  // Enter neither presses a button nor closes the dialog.
  return msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
}

BOOL CProgressDlg::OnInitDialog() {
  SetDlgItemTextW(Hwnd(), ids::kProgressText, W(text_).c_str());
  HWND bar = Item(ids::kProgressBar);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  if (centreOn_ != nullptr) {
    RECT parent;
    RECT self;
    GetWindowRect(centreOn_, &parent);
    GetWindowRect(Hwnd(), &self);
    int width = self.right - self.left;
    int height = self.bottom - self.top;
    Point at = CentreOver(parent.left, parent.top, parent.right - parent.left, parent.bottom - parent.top,
                          width, height);
    MoveWindow(Hwnd(), at.x, at.y, width, height, TRUE);
  }
  timer_ = SetTimer(Hwnd(), ProgressAnimation::kTimerId, ProgressAnimation::kPeriodMs, nullptr);
  std::shared_ptr<Work> work = work_;
  HWND hwnd = Hwnd();
  std::thread([work, hwnd] {
    if (work->procedure) work->result = work->procedure->Execute();
    PostMessageW(hwnd, ids::kMsgWorkerDone, 0, 0);
  }).detach();
  return TRUE;
}

void CProgressDlg::SetPosition(int position) {
  SendMessageW(Item(ids::kProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  UpdateWindow(Item(ids::kProgressBar));
}

bool CProgressDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_TIMER && wParam == ProgressAnimation::kTimerId) {
    bool stop = false;
    int position = animation_.Tick(stop);
    if (stop && timer_ != 0) {
      KillTimer(Hwnd(), timer_);
      timer_ = 0;
    }
    SetPosition(position);
    return true;
  }
  if (msg == ids::kMsgWorkerDone) {
    if (timer_ != 0) {
      KillTimer(Hwnd(), timer_);
      timer_ = 0;
    }
    animation_.Complete([this](int position) { SetPosition(position); }, clock_);
    EndDialog(work_->result.load());
    return true;
  }
  return false;
}

}  // namespace qx::devset::win
