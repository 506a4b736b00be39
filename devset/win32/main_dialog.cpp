/*
 * Runs the main window of the tool. The constructor fills a session with models, paths and
 * callbacks, OnInitDialog adds the views and controls, and the operation functions then work on
 * that one session. Each tab item stores its page pointer, so showing a page and collecting the
 * items both go through the tab control. Input comes in through PreTranslate, OnCommand, OnNotify
 * and OnMessage, and commands end up in RunCommand. The start-up read runs at the end of the
 * initialisation, once views, pages and printer list are in place.
 */
#include "win32/main_dialog.h"

#include <uxtheme.h>

#include "comm/message_ids.h"
#include "ui/dialog_logic.h"
#include "win32/small_dialogs.h"

namespace qx::devset::win {

// page_ was constructed over these two combo boxes before they had windows, so both are attached
// before Fill runs.
BOOL CTabBasic::OnInitDialog() {
  autoOff_.Attach(Item(ids::kAutoOffList));
  calibration_.Attach(Item(ids::kCalibrationList));
  page_.Fill(Strings());
  return TRUE;
}

CPrinterConfigToolDlg::CPrinterConfigToolDlg(ModelList models, std::u16string printerName, HWND parent,
                                             IHost& host, std::u16string modulePath)
    : Dialog(ids::kMainDialog, parent), host_(host) {
  // Loaded without LR_SHARED, so the dialog owns this icon and the destructor has to destroy it.
  Icon = static_cast<HICON>(LoadImageW(ResourceModule(), MAKEINTRESOURCEW(ids::kProgramIcon), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  session_.Models = std::move(models);
  session_.PrinterName = std::move(printerName);
  session_.CurrentModel = 0;
  // Derived from modulePath before the move below; in the other order the path would already have
  // been moved away.
  session_.SettingsFile = ModuleSiblingPath(modulePath, u"", u".ini");
  session_.ModulePath = std::move(modulePath);
  session_.Strings = &Strings();
  session_.Host = &host_;
  // The callback captures this dialog, so the session must not be used beyond the dialog's
  // lifetime.
  session_.CollectItems = [this] { return CollectItems(); };
}

// A tab control does not free the image list it was given, so the dialog destroys it here along
// with its own icon.
CPrinterConfigToolDlg::~CPrinterConfigToolDlg() {
  if (TabImages != nullptr) ImageList_Destroy(TabImages);
  if (Icon != nullptr) DestroyIcon(Icon);
}

BOOL CPrinterConfigToolDlg::OnInitDialog() {
  SetMainWindow(Hwnd());
  view_ = std::make_unique<MessageView>(Hwnd());
  runner_ = std::make_unique<ProgressRunner>(Hwnd());
  files_ = std::make_unique<FileDialogView>(Hwnd());
  // Takes the combo box object before it is attached to its window a few lines below; nothing may
  // use the control through printers_ until then. The type is qualified because the member
  // PrinterList hides its name here.
  printers_ = std::make_unique<devset::PrinterList>(session_, PrinterList);
  session_.View = view_.get();
  session_.Runner = runner_.get();
  Tabs = Item(ids::kTabs);
  PrinterList.Attach(Item(ids::kPrinterList));
  // The page lies on the tab control: the tab control must not paint over it.
  SetWindowLongW(Tabs, GWL_STYLE, GetWindowLongW(Tabs, GWL_STYLE) | WS_CLIPSIBLINGS);

  // With FALSE, GetSystemMenu returns this window's own copy of the system menu, so the appended
  // entries affect no other window.
  HMENU system = GetSystemMenu(Hwnd(), FALSE);
  std::u16string about = LoadText(ids::kStrAbout);
  if (system != nullptr && !about.empty()) {
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, W(about).c_str());
  }
  SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Icon));
  SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon));

  ApplyButton.SetUp(Hwnd(), ids::kApplyButton);

  BuildPages();
  // Tabs inserted by code raise no TCN_SELCHANGE, so the handler is called directly to show the
  // first page.
  OnTabSelChange();

  TabImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
  if (TabImages != nullptr) {
    auto tabIcon = static_cast<HICON>(
        LoadImageW(ResourceModule(), MAKEINTRESOURCEW(ids::kTabIcon), IMAGE_ICON, 16, 16, 0));
    if (tabIcon != nullptr) {
      // The image list keeps its own copy of the picture, which is why the icon can be destroyed
      // right away.
      ImageList_AddIcon(TabImages, tabIcon);
      DestroyIcon(tabIcon);
    }
    SendMessageW(Tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(TabImages));
  }

  // Without a successful start the dialog ends with result 0, and neither the selection handling
  // nor the start-up read runs.
  if (!printers_->Start()) {
    EndDialog(0);
    return TRUE;
  }
  // A combo box sends CBN_SELCHANGE for choices made by the user, not for those set by code, so
  // the initial printer is handled by a direct call.
  OnPrinterSelChange();
  // Posted instead of set here: returning TRUE lets the dialog manager choose the first focus,
  // which would override a SetFocus made now.
  PostMessageW(Hwnd(), kMsgFocusTabs, 0, 0);
  LoadSettingsAtStartup(session_);
  return TRUE;
}

void CPrinterConfigToolDlg::OnShown() {
  if (!focusTabsWhenShown_) return;
  // Cleared before posting, so that showing the window again later does not pull the focus back to
  // the tabs.
  focusTabsWhenShown_ = false;
  PostMessageW(Hwnd(), kMsgFocusTabs, 0, 0);
}

void CPrinterConfigToolDlg::OnFocusTabs() {
  // Handled by the start-up read's message loop, before the dialog is
  // visible and before the dialog manager has set its own first focus: the
  // focus would end on the printer list.
  if (!IsWindowVisible(Hwnd())) {
    focusTabsWhenShown_ = true;
    return;
  }
  PaintMinimised();
  SetFocus(Tabs);
}

// Runs at start-up and again whenever the printer list calls it back. The tab items are rebuilt
// each time, but the page window is created once and kept.
void CPrinterConfigToolDlg::BuildPages() {
  SendMessageW(Tabs, TCM_DELETEALLITEMS, 0, 0);
  RECT place{};
  GetWindowRect(Item(ids::kPlaceholder), &place);
  // The placeholder's rectangle is in screen coordinates, while a child window is placed in its
  // parent's client coordinates. The 2 converts both corners of the RECT.
  MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&place), 2);

  std::wstring text = W(LoadText(ids::kStrBasic));
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = text.data();
  item.iImage = -1;
  // Cast to the base class first, because the readers turn lParam back into a CTabBase pointer and
  // the round trip must use the same type.
  item.lParam = reinterpret_cast<LPARAM>(static_cast<CTabBase*>(&BasicPage));
  SendMessageW(Tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));

  if (BasicPage.Hwnd() == nullptr) {
    BasicPage.CreateChild(Hwnd());
    // Right after the tab control in the tab order.
    SetWindowPos(BasicPage.Hwnd(), Tabs, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOREDRAW | SWP_NOACTIVATE);
  }
  EnableThemeDialogTexture(BasicPage.Hwnd(), ETDT_ENABLETAB);
}

void CPrinterConfigToolDlg::OnTabSelChange() {
  int selected = static_cast<int>(SendMessageW(Tabs, TCM_GETCURSEL, 0, 0));
  // TCM_GETCURSEL gives -1 when no tab is selected; the pages then stay as they are.
  if (selected < 0) return;
  auto pageOf = [this](int index) -> CTabBase* {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (!SendMessageW(Tabs, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) {
      return nullptr;
    }
    return reinterpret_cast<CTabBase*>(item.lParam);
  };
  CTabBase* shown = pageOf(selected);
  if (shown == nullptr) return;
  int count = static_cast<int>(SendMessageW(Tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    CTabBase* page = pageOf(i);
    if (page != nullptr && page->Hwnd() != nullptr)
      ShowWindow(page->Hwnd(), i == selected ? SW_SHOW : SW_HIDE);
  }
  SetFocus(Tabs);
  InvalidateRect(Hwnd(), nullptr, TRUE);
}

// Joins the items of the pages in tab order. A tab without a page ends the loop, and what was
// gathered up to there is returned.
ItemList CPrinterConfigToolDlg::CollectItems() {
  ItemList items;
  int count = static_cast<int>(SendMessageW(Tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (!SendMessageW(Tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) break;
    auto* page = reinterpret_cast<CTabBase*>(item.lParam);
    if (page == nullptr) break;
    ItemList more = page->GetItems();
    items.insert(items.end(), more.begin(), more.end());
  }
  return items;
}

bool CPrinterConfigToolDlg::PreTranslate(MSG& msg) {
  // GetKeyState is negative while a key is held, so only Tab with Ctrl down gets past this test;
  // Shift then reverses the direction.
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0) return false;
  int current = static_cast<int>(SendMessageW(Tabs, TCM_GETCURSEL, 0, 0));
  int count = static_cast<int>(SendMessageW(Tabs, TCM_GETITEMCOUNT, 0, 0));
  int next = NextTab(current, count, GetKeyState(VK_SHIFT) < 0);
  if (next < 0) return false;
  SendMessageW(Tabs, TCM_SETCURSEL, static_cast<WPARAM>(next), 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so without this call the tab would change but not the
  // page.
  OnTabSelChange();
  return true;
}

void CPrinterConfigToolDlg::OnPrinterSelChange() {
  printers_->SelectionChanged([this] { BuildPages(); });
}

void CPrinterConfigToolDlg::OnPrinterDropDown() {
  if (!printers_->DroppingDown()) EndDialog(0);
}

void CPrinterConfigToolDlg::PaintMinimised() {
  if (!IsIconic(Hwnd())) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Hwnd(), &ps);
  SendMessageW(Hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(Hwnd(), &client);
  // Centres the icon, with the +1 rounding an odd gap up: a 35 pixel client area and a 32 pixel
  // icon give (35 - 32 + 1) / 2 = 2.
  int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, Icon);
  EndPaint(Hwnd(), &ps);
}

void CPrinterConfigToolDlg::RunCommand(MainCommand command) {
  switch (command) {
    case MainCommand::CurrentSettings:
      OnCurrentSettings(session_);
      break;
    case MainCommand::Apply:
      OnApply(session_);
      break;
    case MainCommand::SaveCommandFile:
      OnSaveCommandFile(session_, *files_);
      break;
    case MainCommand::Import:
      OnImport(session_, *files_);
      break;
    case MainCommand::Export:
      OnExport(session_, *files_);
      break;
    case MainCommand::FactoryReset:
      OnFactoryReset(session_);
      break;
    case MainCommand::PrintPrinterInfo:
      OnPrintPrinterInfo(session_);
      break;
    case MainCommand::OptionSettings: {
      COptionDlg options(session_.SettingsFile, Hwnd());
      ApplyOptionResult(static_cast<int>(options.DoModal()), session_.SettingsFile);
      break;
    }
    case MainCommand::About: {
      CAboutDlg about(Hwnd());
      about.DoModal();
      break;
    }
    case MainCommand::Close:
      OnCancel();
      break;
    case MainCommand::None:
      break;
  }
}

bool CPrinterConfigToolDlg::OnCommand(int id, int code, HWND control) {
  if (id == ids::kPrinterList) {
    if (code == CBN_SELCHANGE) OnPrinterSelChange();
    if (code == CBN_DROPDOWN) OnPrinterDropDown();
    return true;
  }
  // Menu items and posted commands come with code 0, button clicks with
  // BN_CLICKED (also 0); other notifications are not commands.
  if (code != 0 && !(code == 1 && control == nullptr)) return false;
  // Code 1 without a control handle, let through above, is a keyboard accelerator.
  MainCommand command = RouteMainCommand(id);
  if (command == MainCommand::None) return false;
  // A press on the button's main part has already posted the default command; running the click as
  // well would carry it out twice. Posted commands have no control handle and skip this test.
  if (id == ids::kApplyButton && control != nullptr && !ApplyButton.ClickRuns()) return true;
  RunCommand(command);
  return true;
}

bool CPrinterConfigToolDlg::OnNotify(NMHDR* header, LRESULT& result) {
  if (header->idFrom == static_cast<UINT_PTR>(ids::kTabs) && header->code == TCN_SELCHANGE) {
    OnTabSelChange();
    result = 0;
    return true;
  }
  return false;
}

bool CPrinterConfigToolDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a WM_SYSCOMMAND id internally, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        RunCommand(MainCommand::About);
        result = 0;
        return true;
      }
      return false;
    case WM_PAINT:
      // Returning false leaves the painting of a window that is not minimised to the default
      // handling.
      if (!IsIconic(Hwnd())) return false;
      PaintMinimised();
      result = 0;
      return true;
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<LRESULT>(Icon);
      return true;
    case WM_DRAWITEM:
      if (wParam == static_cast<WPARAM>(ids::kApplyButton)) {
        ApplyButton.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        result = TRUE;
        return true;
      }
      return false;
    default:
      if (msg == kMsgFocusTabs) {
        OnFocusTabs();
        result = 0;
        return true;
      }
      return false;
  }
}

}  // namespace qx::devset::win
