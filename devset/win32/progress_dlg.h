#pragma once
// CProgressDlg: runs a printer operation on a worker thread under a small
// modal dialog whose bar moves on a timer; the dialog cannot be cancelled
// and ends with the operation's message id.
#include <atomic>
#include <memory>
#include <string>

#include "comm/commands.h"
#include "qx/platform/clock.h"
#include "ui/dialog_logic.h"
#include "win32/framework.h"

namespace qx::devset::win {

class CProgressDlg final : public Dialog {
 public:
  // `parent` (may be empty) is the window the dialog is centred on.
  CProgressDlg(HWND parent, std::shared_ptr<IProgressProcedure> procedure, std::u16string text,
               IClock& clock);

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

  UINT_PTR timer_ = 0;
  ProgressAnimation animation_;
  HWND centreOn_;
  std::shared_ptr<Work> work_;
  std::u16string text_;
  IClock& clock_;
};

}  // namespace qx::devset::win
