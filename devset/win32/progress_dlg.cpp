/*
 * Animates a progress bar while a detached thread runs the procedure, then plays the completion
 * steps and closes with the procedure's result. One timer moves the bar during the work and
 * another times the pause after each completion step. The thread stores its result before posting
 * kMsgWorkerDone, so the value is final when EndDialog reads it.
 */
#include "win32/progress_dlg.h"

#include <commctrl.h>

#include <thread>

namespace qx::devset::win {

CProgressDlg::CProgressDlg(HWND parent, std::shared_ptr<IProgressProcedure> procedure, std::u16string text)
    : Dialog(ids::kProgressDialog, parent),
      centreOn_(parent),
      work_(std::make_shared<Work>()),
      text_(std::move(text)) {
  work_->procedure = std::move(procedure);
  // Centred over the parent only, by the initialisation; without a parent
  // the dialog stays where it was created.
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
    CentreWindow(Hwnd(), centreOn_);
    InvalidateRect(Hwnd(), nullptr, TRUE);
  }
  timer_ = SetTimer(Hwnd(), ProgressAnimation::kTimerId, ProgressAnimation::kPeriodMs, nullptr);
  std::shared_ptr<Work> work = work_;
  HWND hwnd = Hwnd();
  std::thread([work, hwnd] {
    // An empty procedure leaves the result at 0; the message is still posted, so the dialog can
    // close.
    if (work->procedure) work->result = work->procedure->Execute();
    PostMessageW(hwnd, kMsgWorkerDone, 0, 0);
  }).detach();
  return TRUE;
}

void CProgressDlg::SetPosition(int position) {
  SendMessageW(Item(ids::kProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  UpdateWindow(Item(ids::kProgressBar));
}

void CProgressDlg::NextFinishStep() {
  // Also covers an empty step list, which ends the dialog at once.
  if (finishStep_ >= finishSteps_.size()) {
    EndDialog(work_->result.load());
    return;
  }
  const auto& step = finishSteps_[finishStep_++];
  SetPosition(step.position);
  // Without its timer the step would never end: the dialog ends at once.
  if (SetTimer(Hwnd(), ProgressAnimation::kFinishTimerId, step.pauseMs, nullptr) == 0) {
    EndDialog(work_->result.load());
  }
}

bool CProgressDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_TIMER && wParam == ProgressAnimation::kTimerId) {
    bool stop = false;
    int position = animation_.Tick(stop);
    // Once the animation asks to stop, the bar rests until the worker reports.
    if (stop && timer_ != 0) {
      KillTimer(Hwnd(), timer_);
      timer_ = 0;
    }
    SetPosition(position);
    return true;
  }
  if (msg == WM_TIMER && wParam == ProgressAnimation::kFinishTimerId) {
    // Windows timers repeat, so this one is stopped before the next step sets its own pause.
    KillTimer(Hwnd(), ProgressAnimation::kFinishTimerId);
    NextFinishStep();
    return true;
  }
  // finishing_ keeps a repeated message from restarting the completion steps.
  if (msg == kMsgWorkerDone && !finishing_) {
    finishing_ = true;
    if (timer_ != 0) {
      KillTimer(Hwnd(), timer_);
      timer_ = 0;
    }
    finishSteps_ = animation_.Completion();
    finishStep_ = 0;
    NextFinishStep();
    return true;
  }
  return false;
}

}  // namespace qx::devset::win
