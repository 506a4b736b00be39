#pragma once
// CPopupButton: the main dialog's split "Apply" button. A press on its main
// part posts the default command (the first item of its menu) to the
// dialog; the rightmost 16 pixels open the menu without that item.
#include "ui/dialog_logic.h"
#include "win32/framework.h"

namespace qx::devset::win {

class CPopupButton {
 public:
  CPopupButton() = default;
  virtual ~CPopupButton();
  CPopupButton(const CPopupButton&) = delete;
  CPopupButton& operator=(const CPopupButton&) = delete;

  // Takes over control `id` of the dialog: owner-drawn, text and default
  // command from the first item of menu 139.
  bool SetUp(HWND parent, int id);
  // The owner-draw painting (the dialog forwards WM_DRAWITEM).
  void DrawItem(const DRAWITEMSTRUCT& item);
  // Whether the button's click notification should run the default
  // command (false right after a press that already posted it).
  bool ClickRuns() const { return clicks_.Clicked(); }

  int MenuId = 0;
  int DefaultCommand = 0;
  bool Hot = false;

 protected:
  // A left-button press at `point` (client coordinates).
  virtual void HandlePress(POINT point, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  bool PreTranslate(MSG& msg);
  void ShowMenu();
  void PostDefault();

  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  SplitButtonClicks clicks_;
};

}  // namespace qx::devset::win
