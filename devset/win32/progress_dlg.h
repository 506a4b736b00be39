#pragma once
// CProgressDlg: runs a printer operation on a worker thread under a small
// modal dialog whose bar moves on a timer; the dialog cannot be cancelled
// and ends with the operation's message id.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "comm/commands.h"
#include "ui/dialog_logic.h"
#include "win32/framework.h"

namespace qx::devset::win {

// Posted by the worker when the operation has ended (WM_USER + 100).
inline constexpr UINT kMsgWorkerDone = WM_USER + 100;

class CProgressDlg final : public Dialog {
 public:
  // `parent` (may be empty) is the window the dialog is centred on.
  CProgressDlg(HWND parent, std::shared_ptr<IProgressProcedure> procedure, std::u16string text);

  bool PreTranslate(MSG& msg) override;

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  // What the worker shares with the dialog; the worker keeps its own
  // reference, so it never touches the dialog object.
  struct Work {
    std::shared_ptr<IProgressProcedure> procedure;
    std::atomic<std::int32_t> result{0};
  };
  void SetPosition(int position);
  // Shows completion step `finishStep_` and starts the timer of its pause;
  // after the last step the dialog ends.
  void NextFinishStep();

  UINT_PTR timer_ = 0;
  ProgressAnimation animation_;
  std::vector<ProgressAnimation::Step> finishSteps_;
  std::size_t finishStep_ = 0;
  bool finishing_ = false;
  HWND centreOn_;
  std::shared_ptr<Work> work_;
  std::u16string text_;
};

}  // namespace qx::devset::win
