/*
 * Turns an existing dialog button into a split button by subclassing its window, making it
 * owner-drawn and hooking its key presses. A press or key either posts the default command to the
 * parent or opens the menu, so commands run from the parent's message loop and not inside the
 * button's handler. clicks_ is told of each press and release, and the parent consults it through
 * ClickRuns when the click notification arrives. SetUp has to run first, since it supplies the
 * window handles, menu id and default command that the rest relies on.
 */
#include "win32/popup_button.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

namespace qx::devset::win {
namespace {

constexpr UINT_PTR kSubclassId = 1;

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The separator and the small downward triangle; `shift` moves the arrow
// right (one pixel in the classic drawing).
void DrawSeparatorAndArrow(HDC dc, const RECT& r, int shift) {
  HPEN shadow = CreatePen(PS_INSIDEFRAME, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, shadow);
  Line(dc, r.right - kDropDownZoneWidth, r.top + 4, r.right - kDropDownZoneWidth, r.bottom - r.top - 4);
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(dc, black);
  // LineTo leaves out the end point, so the rows are 5, 3 and 1 pixels wide. With right = 100, top
  // = 0, bottom = 24 and no shift, m is 12 and the rows cover x 88 to 92, 89 to 91 and 90 at y 11,
  // 12 and 13.
  int m = r.top + (r.bottom - r.top) / 2;
  Line(dc, r.right - 12 + shift, m - 1, r.right - 7 + shift, m - 1);
  Line(dc, r.right - 11 + shift, m, r.right - 8 + shift, m);
  Line(dc, r.right - 10 + shift, m + 1, r.right - 9 + shift, m + 1);
  // A pen cannot be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(shadow);
  DeleteObject(black);
}

}  // namespace

// Both registrations hold a pointer to this object, so they are removed if the window outlives it.
CPopupButton::~CPopupButton() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
    UnregisterPreTranslator(hwnd_);
  }
}

bool CPopupButton::SetUp(HWND parent, int id) {
  parent_ = parent;
  hwnd_ = GetDlgItem(parent, id);
  if (hwnd_ == nullptr) return false;
  SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  RegisterPreTranslator(hwnd_, [this](MSG& m) { return PreTranslate(m); });
  LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  SendMessageW(hwnd_, BM_SETSTYLE, static_cast<WPARAM>((style & 0xFFFF) | BS_OWNERDRAW), TRUE);
  MenuId = ids::kPopupMenu;
  HMENU menu = LoadMenuW(ResourceModule(), MAKEINTRESOURCEW(MenuId));
  // Without the menu the button keeps its text and DefaultCommand stays as it was; SetUp still
  // returns true.
  if (menu == nullptr) return true;
  HMENU popup = GetSubMenu(menu, 0);
  if (popup != nullptr) {
    DefaultCommand = static_cast<int>(GetMenuItemID(popup, 0));
    wchar_t text[256] = {};
    GetMenuStringW(popup, 0, text, 255, MF_BYPOSITION);
    SetWindowTextW(hwnd_, text);
  }
  DestroyMenu(menu);
  return true;
}

// Code 0 and a null control handle make this look like a menu command, so the dialog does not put
// it through the ClickRuns test.
void CPopupButton::PostDefault() { PostMessageW(parent_, WM_COMMAND, MAKEWPARAM(DefaultCommand, 0), 0); }

void CPopupButton::ShowMenu() {
  HMENU menu = LoadMenuW(ResourceModule(), MAKEINTRESOURCEW(MenuId));
  if (menu == nullptr) return;
  HMENU popup = GetSubMenu(menu, 0);
  if (popup != nullptr) {
    // The menu is loaded anew for each opening, so the removal affects this copy alone.
    RemoveMenu(popup, static_cast<UINT>(DefaultCommand), MF_BYCOMMAND);
    RECT r;
    GetWindowRect(hwnd_, &r);
    // The button owns the menu, so the chosen item arrives as WM_COMMAND in Handle, which passes
    // it on to the parent.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, r.left, r.bottom, 0, hwnd_, nullptr);
  }
  DestroyMenu(menu);
}

void CPopupButton::HandlePress(POINT point, UINT msg, WPARAM wParam, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd_, &client);
  if (clicks_.Press(point.x, client.right - client.left)) {
    // The button handles the press before the command is posted, so it shows as pressed and takes
    // the mouse capture. A press that opens the menu never reaches it.
    DefSubclassProc(hwnd_, msg, wParam, lParam);
    PostDefault();
  } else {
    ShowMenu();
  }
}

bool CPopupButton::PreTranslate(MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.hwnd != hwnd_) return false;
  if (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE) {
    PostDefault();
    return true;
  }
  if (msg.wParam == VK_DOWN) {
    ShowMenu();
    return true;
  }
  return false;
}

LRESULT CALLBACK CPopupButton::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR data) {
  auto* self = reinterpret_cast<CPopupButton*>(data);
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
    UnregisterPreTranslator(hwnd);
    // The window is going away; clearing the handle keeps the destructor from touching it.
    self->hwnd_ = nullptr;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  return self->Handle(msg, wParam, lParam);
}

LRESULT CPopupButton::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // TrackMouseEvent reports a single leave, so tracking is requested again on the first move
      // after each one.
      if (!Hot) {
        Hot = true;
        InvalidateRect(hwnd_, nullptr, TRUE);
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
      }
      break;
    case WM_MOUSELEAVE:
      Hot = false;
      InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case WM_LBUTTONDOWN:
    // The second of two quick presses arrives as a double-click message; it is treated as an
    // ordinary press.
    case WM_LBUTTONDBLCLK:
      HandlePress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, WM_LBUTTONDOWN, wParam, lParam);
      return 0;
    case WM_LBUTTONUP: {
      // The button sends BN_CLICKED from inside its own release handling, so the parent's
      // ClickRuns call falls between these two marks.
      clicks_.BeginRelease();
      LRESULT r = DefSubclassProc(hwnd_, msg, wParam, lParam);
      clicks_.EndRelease();
      return r;
    }
    case WM_COMMAND:
      // An item of the drop-down menu.
      PostMessageW(parent_, WM_COMMAND, LOWORD(wParam), 0);
      return 0;
    default:
      break;
  }
  return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

void CPopupButton::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  wchar_t text[256] = {};
  GetWindowTextW(hwnd_, text, 255);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)));

  HTHEME theme = OpenThemeData(hwnd_, L"Button");
  if (theme != nullptr) {
    int state = selected ? PBS_PRESSED : (Hot ? PBS_HOT : PBS_NORMAL);
    if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state)) {
      DrawThemeParentBackground(hwnd_, dc, &rect);
    }
    DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr);
    DrawSeparatorAndArrow(dc, rect, 0);
    if (focused) {
      RECT f = rect;
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
    RECT bounds = rect;
    bounds.right -= 12;
    RECT content = bounds;
    GetThemeBackgroundContentRect(theme, dc, BP_PUSHBUTTON, state, &bounds, &content);
    DrawThemeText(theme, dc, BP_PUSHBUTTON, state, text, -1, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0,
                  &content);
    CloseThemeData(theme);
  } else {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (selected ? DFCS_PUSHED : 0));
    RECT work = rect;
    OffsetRect(&work, 0, -1);
    // Together with the shift above, a pressed button's content sits at (1, 0) from the frame,
    // against (0, -1) when it is not pressed.
    if (selected) OffsetRect(&work, 1, 1);
    DrawSeparatorAndArrow(dc, work, 1);
    if (focused) {
      RECT f = rect;
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
    RECT textRect = work;
    textRect.right -= 12;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
}

}  // namespace qx::devset::win
