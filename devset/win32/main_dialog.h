#pragma once
// CPrinterConfigToolDlg: the main dialog with the printer list, the settings
// page in a tab control, the split Apply button and the menu; its commands
// run the operations of the dialog logic.
#include <memory>

#include "ui/operations.h"
#include "ui/page.h"
#include "ui/printer_list.h"
#include "win32/file_dialogs.h"
#include "win32/framework.h"
#include "win32/popup_button.h"
#include "win32/views.h"
// After windows.h (framework.h).
#include <commctrl.h>

namespace qx::devset::win {

// Posted by the initialisation; gives the tab control the focus once the
// dialog is visible (WM_USER + 200).
inline constexpr UINT kMsgFocusTabs = WM_USER + 200;

// A settings page on a tab.
class CTabBase : public Dialog {
 public:
  using Dialog::Dialog;
  // The page's items, prepared for a command.
  virtual ItemList GetItems() = 0;
};

// The page "Basic": auto power-off and print position.
class CTabBasic final : public CTabBase {
 public:
  CTabBasic() : CTabBase(130), page_(autoOff_, calibration_) {}
  ItemList GetItems() override { return page_.GetItems(); }

 protected:
  BOOL OnInitDialog() override;

 private:
  ComboBoxControl autoOff_;
  ComboBoxControl calibration_;
  BasicPage page_;
};

class CPrinterConfigToolDlg final : public Dialog {
 public:
  CPrinterConfigToolDlg(ModelList models, std::u16string printerName, HWND parent, IHost& host,
                        std::u16string modulePath);
  ~CPrinterConfigToolDlg() override;

  bool PreTranslate(MSG& msg) override;
  ItemList CollectItems();

 protected:
  BOOL OnInitDialog() override;
  void OnShown() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(NMHDR* header, LRESULT& result) override;
  bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void BuildPages();
  void OnTabSelChange();
  void OnPrinterSelChange();
  void OnPrinterDropDown();
  void OnFocusTabs();
  void PaintMinimised();
  void RunCommand(MainCommand command);

  HICON Icon = nullptr;
  ComboBoxControl PrinterList;
  HWND Tabs = nullptr;
  CTabBasic BasicPage;
  HIMAGELIST TabImages = nullptr;
  CPopupButton ApplyButton;

  // PrinterName, Models and CurrentModel live in the session the
  // operations work on.
  Session session_;
  IHost& host_;
  std::unique_ptr<MessageView> view_;
  std::unique_ptr<ProgressRunner> runner_;
  std::unique_ptr<FileDialogView> files_;
  // The printer choice (ShownPrinter, the model of a chosen printer).
  std::unique_ptr<devset::PrinterList> printers_;
  // The focus message came before the dialog was shown (the start-up read
  // runs its own message loop inside the initialisation): it is posted
  // again once the dialog is visible.
  bool focusTabsWhenShown_ = false;
};

}  // namespace qx::devset::win
