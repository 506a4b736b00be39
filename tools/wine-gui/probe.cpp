// qxgui-probe: drives and inspects the windows of the settings program for
// its end-to-end test (tools/wine-gui/gui-e2e.sh). It reads one command per
// line on standard input, the words separated by tabs, and answers with zero
// or more lines followed by a line holding only ".". A failed command answers
// "ERR <reason>" before the ".". Every wait has a time-out, so the test
// cannot hang on a window that never comes.
//
//   qxgui-probe setup      writes the registry values of its arguments and exits
//   qxgui-probe fit MODULE IMAGE_PREFIX
//                          measures every text of a language module in its
//                          dialogs (FitModule) and exits
//   qxgui-probe            command session (see Dispatch for the commands)
//
// Texts are printed in double quotes with \\ \" \n \r \t escaped, the form of
// the settings tool's string table source, so that a script can compare
// them with it directly.
// windows.h must come before the other system headers.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "res/resource.h"

namespace {

// --- text -----------------------------------------------------------------

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Quote(const std::wstring& w) {
  std::string out = "\"";
  for (char c : Utf8(w)) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string Hex(const void* p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p)));
  return buffer;
}

// --- windows --------------------------------------------------------------

constexpr UINT kSendTimeout = 3000;

LRESULT Send(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, kSendTimeout, &result)) return -1;
  return static_cast<LRESULT>(result);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 2, L'\0');
  Send(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

// Window enumeration callback (a plain function: callbacks use the
// system's calling convention, which lambdas do not have on 32-bit Windows).
BOOL CALLBACK CollectWindow(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

std::vector<HWND> TopLevel() {
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND Descendant(HWND parent, int id) {
  for (HWND w : Descendants(parent)) {
    if (GetDlgCtrlID(w) == id) return w;
  }
  return nullptr;
}

bool IsDialog(HWND w) { return ClassOf(w) == L"#32770"; }

// A message box: a top-level dialog whose controls are only static texts,
// an icon and push buttons with the standard command ids, one static text
// carrying the message.
HWND MessageText(HWND box) {
  HWND text = nullptr;
  for (HWND c : Descendants(box)) {
    std::wstring cls = ClassOf(c);
    int id = GetDlgCtrlID(c);
    if (cls == L"Button") {
      if (id < IDOK || id > 11) return nullptr;
    } else if (cls == L"Static") {
      LONG style = GetWindowLongW(c, GWL_STYLE);
      if ((style & SS_TYPEMASK) != SS_ICON && text == nullptr) text = c;
    } else {
      return nullptr;
    }
  }
  return text;
}

// Polls until found() returns a window or the time-out runs out.
template <typename F>
HWND WaitFor(DWORD timeoutMs, F found) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND w = found()) return w;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

RECT ClientRectOf(HWND child, HWND reference) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The file name box of a file dialog: the common dialog's edit (edt1) or
// combo box (cmb13), else the first visible edit field that is not part of
// a combo box other than cmb13 (the item dialog's name box).
HWND FileNameBox(HWND dialog) {
  if (HWND w = Descendant(dialog, cmb13)) return w;
  if (HWND w = Descendant(dialog, edt1)) return w;
  for (HWND c : Descendants(dialog)) {
    if (ClassOf(c) == L"Edit" && IsWindowVisible(c) && ClassOf(GetParent(c)) != L"ComboBox") return c;
  }
  for (HWND c : Descendants(dialog)) {
    if (ClassOf(c) == L"ComboBox" && IsWindowVisible(c)) {
      for (HWND e : Descendants(c)) {
        if (ClassOf(e) == L"Edit") return c;
      }
    }
  }
  return nullptr;
}

// The selected file type of a file dialog: the selection of the drop-down
// list whose entry names a pattern ("... (*.bin)").
std::wstring FileTypeText(HWND dialog) {
  for (HWND c : Descendants(dialog)) {
    if (ClassOf(c) != L"ComboBox") continue;
    LRESULT sel = Send(c, CB_GETCURSEL, 0, 0);
    LRESULT length = sel >= 0 ? Send(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) : -1;
    if (length < 0 || length > 510) continue;
    wchar_t text[512] = {};
    Send(c, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    if (std::wcsstr(text, L"(*.") != nullptr) return text;
  }
  return {};
}

// --- icon colour ------------------------------------------------------------

// The message box icon read back from the screen: the standard icons differ
// in the hue of their coloured pixels (error red, warning orange to yellow,
// information and question blue).
std::string IconColour(HWND icon) {
  RECT r{};
  GetWindowRect(icon, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return "none";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  int red = 0, yellow = 0, blue = 0;
  auto* px = static_cast<const unsigned char*>(bits);
  for (int i = 0; bits != nullptr && i < w * h; ++i) {
    const std::size_t at = 4 * static_cast<std::size_t>(i);
    int b = px[at], g = px[at + 1], rr = px[at + 2];
    int hi = std::max(rr, std::max(g, b)), lo = std::min(rr, std::min(g, b));
    if (hi - lo < 60) continue;  // grey, white, black: no hue
    int hue = 0;
    if (hi == rr)
      hue = (60 * (g - b) / (hi - lo) + 360) % 360;
    else if (hi == g)
      hue = 120 + 60 * (b - rr) / (hi - lo);
    else
      hue = 240 + 60 * (rr - g) / (hi - lo);
    if (hue < 15 || hue >= 340)
      ++red;
    else if (hue < 65)
      ++yellow;
    else if (hue >= 180 && hue < 260)
      ++blue;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  int most = std::max(red, std::max(yellow, blue));
  if (most < 8) return "none";
  if (most == red) return "error";
  if (most == yellow) return "warning";
  return "information";
}

// Waits up to a second and a half for the icon to be painted.
std::string IconKind(HWND box) {
  HWND icon = nullptr;
  for (HWND c : Descendants(box)) {
    if (ClassOf(c) == L"Static" && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(c)) {
      icon = c;
    }
  }
  if (icon == nullptr) return "none";
  std::string kind = "none";
  for (int i = 0; i < 15 && kind == "none"; ++i) {
    kind = IconColour(icon);
    if (kind == "none") Sleep(100);
  }
  return kind;
}

// --- dialog units -------------------------------------------------------------

// Converts rectangles in dialog units of the dialogs' font ("MS Sans Serif",
// 9 points) into pixels the way the dialog manager does, through a hidden
// dialog of our own with that font.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class DialogUnits {
 public:
  DialogUnits() {
    std::vector<WORD> t(64, 0);
    auto* dt = reinterpret_cast<DLGTEMPLATE*>(t.data());
    dt->style = WS_POPUP | DS_SETFONT;
    dt->cx = 100;
    dt->cy = 100;
    WORD* p = reinterpret_cast<WORD*>(dt + 1);
    *p++ = 0;  // no menu
    *p++ = 0;  // standard class
    *p++ = 0;  // no caption
    *p++ = 9;  // point size
    for (const wchar_t* f = L"MS Sans Serif"; *f; ++f) *p++ = static_cast<WORD>(*f);
    *p++ = 0;
    window_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dt, nullptr, IgnoreMessages, 0);
  }
  ~DialogUnits() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  // Position and size are converted apart, as the dialog manager places
  // controls (the right edge is not converted on its own).
  RECT Map(int x, int y, int w, int h) const {
    RECT at{x, y, x, y};
    RECT size{0, 0, w, h};
    MapDialogRect(window_, &at);
    MapDialogRect(window_, &size);
    return RECT{at.left, at.top, at.left + size.right, at.top + size.bottom};
  }

 private:
  HWND window_ = nullptr;
};

struct Placed {
  int id;
  int x, y, w, h;  // dialog units; h < 0: not compared (drop-down lists)
};

struct Layout {
  const char* kind;
  int width, height;  // client size in dialog units
  std::vector<Placed> controls;
  int pageHolder;  // control whose rectangle holds the page (0: none)
  std::vector<Placed> page;
};

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> all = {
      {"main",
       396,
       324,
       {{IDC_PRINTER_LABEL, 8, 5, 51, 10},
        {IDC_PRINTER_LIST, 59, 3, 170, -1},
        {IDC_CURRENT, 289, 3, 100, 14},
        {IDC_TABS, 7, 20, 382, 276},
        {IDC_PAGE_PLACE, 9, 36, 376, 258},
        {IDC_APPLY, 245, 303, 70, 14},
        {IDC_EXIT, 319, 303, 70, 14}},
       IDC_PAGE_PLACE,
       {{IDC_POWER_GROUP, 8, 9, 362, 32},
        {IDC_AUTO_OFF_LABEL, 23, 23, 150, 10},
        {IDC_AUTO_OFF, 179, 20, 174, -1},
        {IDC_ADJUST_GROUP, 8, 48, 362, 75},
        {IDC_CALIBRATION_LABEL, 23, 62, 150, 10},
        {IDC_CALIBRATION, 179, 59, 174, -1},
        {IDC_DESCRIPTION_TITLE, 23, 82, 330, 9},
        {IDC_DESCRIPTION_LINE1, 23, 91, 330, 9},
        {IDC_DESCRIPTION_LINE2, 23, 100, 330, 18}}},
      {"select",
       182,
       68,
       {{IDC_SELECT_LABEL, 7, 7, 168, 17},
        {IDC_SELECT_LIST, 7, 26, 168, -1},
        {IDOK, 32, 47, 55, 14},
        {IDCANCEL, 91, 47, 55, 14}},
       0,
       {}},
      {"option",
       235,
       68,
       {{IDC_NO_DISPLAY, 10, 16, 218, 18}, {IDOK, 61, 48, 55, 14}, {IDCANCEL, 120, 48, 55, 14}},
       0,
       {}},
      {"about",
       232,
       83,
       {{IDC_VERSION, 40, 25, 185, 12}, {IDC_NOTICE, 40, 41, 185, 17}, {IDOK, 88, 63, 55, 14}},
       0,
       {}},
      {"progress", 192, 49, {}, 0, {}},
  };
  return all;
}

std::string Rect4(const RECT& r) {
  char b[96];
  std::snprintf(b, sizeof b, "%ld %ld %ld %ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return b;
}

// Compares one control; prints a line, returns whether it matched.
bool Compare(HWND dialog, HWND control, const Placed& p, const RECT& expected, const RECT& actual) {
  bool same = expected.left == actual.left && expected.top == actual.top &&
              expected.right - expected.left == actual.right - actual.left &&
              (p.h < 0 || expected.bottom - expected.top == actual.bottom - actual.top);
  (void)dialog;
  std::printf("%s %d expected %s actual %s%s\n", same ? "ok" : "MISMATCH", p.id, Rect4(expected).c_str(),
              control ? Rect4(actual).c_str() : "(missing)", p.h < 0 ? " (height not compared)" : "");
  return same && control != nullptr;
}

int CheckLayout(HWND dialog, const std::string& kind, std::string& error) {
  const Layout* layout = nullptr;
  for (const Layout& l : Layouts()) {
    if (kind == l.kind) layout = &l;
  }
  if (layout == nullptr) {
    error = "no layout " + kind;
    return -1;
  }
  DialogUnits units;
  int bad = 0;
  RECT client{};
  GetClientRect(dialog, &client);
  RECT size = units.Map(0, 0, layout->width, layout->height);
  bool sameSize = client.right == size.right && client.bottom == size.bottom;
  std::printf("%s client expected %ld %ld actual %ld %ld\n", sameSize ? "ok" : "MISMATCH", size.right,
              size.bottom, client.right, client.bottom);
  if (!sameSize) ++bad;
  for (const Placed& p : layout->controls) {
    HWND c = GetDlgItem(dialog, p.id);
    RECT actual = c ? ClientRectOf(c, dialog) : RECT{};
    if (!Compare(dialog, c, p, units.Map(p.x, p.y, p.w, p.h < 0 ? 0 : p.h), actual)) ++bad;
  }
  if (layout->pageHolder != 0) {
    // The page lies on the holder's rectangle; its controls are placed in
    // its own dialog units from its top-left corner.
    HWND holder = GetDlgItem(dialog, layout->pageHolder);
    RECT origin = holder ? ClientRectOf(holder, dialog) : RECT{};
    HWND page = nullptr;
    for (const Placed& p : layout->page) {
      HWND c = Descendant(dialog, p.id);
      if (c != nullptr) page = GetParent(c);
    }
    if (page != nullptr) {
      RECT pr = ClientRectOf(page, dialog);
      bool on = pr.left == origin.left && pr.top == origin.top && pr.right == origin.right &&
                pr.bottom == origin.bottom;
      std::printf("%s page expected %s actual %s\n", on ? "ok" : "MISMATCH", Rect4(origin).c_str(),
                  Rect4(pr).c_str());
      if (!on) ++bad;
    } else {
      std::printf("MISMATCH page (missing)\n");
      ++bad;
    }
    for (const Placed& p : layout->page) {
      HWND c = Descendant(dialog, p.id);
      RECT e = units.Map(p.x, p.y, p.w, p.h < 0 ? 0 : p.h);
      OffsetRect(&e, origin.left, origin.top);
      RECT actual = c ? ClientRectOf(c, dialog) : RECT{};
      if (!Compare(dialog, c, p, e, actual)) ++bad;
    }
  }
  return bad;
}

// --- input ----------------------------------------------------------------------

bool KeyCode(const std::string& name, WORD& vk) {
  static const std::map<std::string, WORD> keys = {
      {"tab", VK_TAB},   {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},
      {"down", VK_DOWN}, {"up", VK_UP},         {"left", VK_LEFT},     {"right", VK_RIGHT},
      {"f4", VK_F4},     {"ctrl", VK_CONTROL},  {"shift", VK_SHIFT},   {"alt", VK_MENU},
  };
  auto it = keys.find(name);
  if (it != keys.end()) {
    vk = it->second;
    return true;
  }
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
    vk = static_cast<WORD>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    return true;
  }
  return false;
}

// "ctrl+shift+tab": modifiers pressed in order, released in reverse.
bool Keys(const std::string& chord, std::string& error) {
  std::vector<WORD> codes;
  std::size_t at = 0;
  while (at <= chord.size()) {
    std::size_t end = chord.find('+', at);
    if (end == std::string::npos) end = chord.size();
    WORD vk = 0;
    if (!KeyCode(chord.substr(at, end - at), vk)) {
      error = "unknown key " + chord.substr(at, end - at);
      return false;
    }
    codes.push_back(vk);
    at = end + 1;
  }
  std::vector<INPUT> inputs;
  for (WORD vk : codes) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    inputs.push_back(in);
  }
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = *it;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(*it, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(in);
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Moves the pointer to x, y and presses and/or releases the left button
// there ("down", "up" or both), each event carrying the absolute position,
// so that the button event cannot arrive before the move.
bool Click(int x, int y, const std::string& half) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  auto event = [&](DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65535 + (cx - 1) / 2) / (cx - 1));
    in.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65535 + (cy - 1) / 2) / (cy - 1));
    in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
    return SendInput(1, &in, sizeof(INPUT)) == 1;
  };
  if (!event(0)) return false;
  for (int i = 0; i < 20; ++i) {
    POINT at{};
    GetCursorPos(&at);
    if (at.x == x && at.y == y) break;
    Sleep(25);
  }
  Sleep(50);
  if (half != "up" && !event(MOUSEEVENTF_LEFTDOWN)) return false;
  if (half.empty()) Sleep(100);
  if (half != "down" && !event(MOUSEEVENTF_LEFTUP)) return false;
  return true;
}

// --- commands -------------------------------------------------------------------

std::map<DWORD, HANDLE> processes;

HWND Handle(const std::string& s) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(s.c_str(), nullptr, 0)));
}

DWORD Number(const std::string& s) { return static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, 0)); }

bool SetRegistry(const std::string& path, const std::string& name, const std::string& data,
                 std::string& error) {
  HKEY root = nullptr;
  std::string rest;
  if (path.rfind("HKLM\\", 0) == 0) {
    root = HKEY_LOCAL_MACHINE;
    rest = path.substr(5);
  } else if (path.rfind("HKCU\\", 0) == 0) {
    root = HKEY_CURRENT_USER;
    rest = path.substr(5);
  } else {
    error = "key must start with HKLM\\ or HKCU\\";
    return false;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, Wide(rest).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    error = "cannot create " + path;
    return false;
  }
  std::wstring value = Wide(data);
  LONG status =
      RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) error = "cannot write " + name;
  return status == ERROR_SUCCESS;
}

bool GetRegistry(const std::string& path, const std::string& name, std::wstring& value, std::string& error) {
  HKEY root = nullptr;
  std::string rest;
  if (path.rfind("HKLM\\", 0) == 0) {
    root = HKEY_LOCAL_MACHINE;
  } else if (path.rfind("HKCU\\", 0) == 0) {
    root = HKEY_CURRENT_USER;
  } else {
    error = "key must start with HKLM\\ or HKCU\\";
    return false;
  }
  rest = path.substr(5);
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegGetValueW(root, Wide(rest).c_str(), Wide(name).c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, data,
                   &size) != ERROR_SUCCESS) {
    error = "cannot read " + path + " " + name;
    return false;
  }
  value = data;
  return true;
}

void PrintMessageBox(HWND box) {
  std::printf("hwnd %s\n", Hex(box).c_str());
  std::printf("caption %s\n", Quote(TextOf(box)).c_str());
  std::printf("text %s\n", Quote(TextOf(MessageText(box))).c_str());
  std::string buttons;
  for (HWND c : Descendants(box)) {
    if (ClassOf(c) == L"Button" && IsWindowVisible(c)) buttons += " " + std::to_string(GetDlgCtrlID(c));
  }
  std::printf("buttons%s\n", buttons.c_str());
  std::printf("icon %s\n", IconKind(box).c_str());
}

// --- fit: every text of a language module against its control ------------

// One control's text measured with the control's own font (the dialog
// font the dialog manager gave it) against the room the control has for
// it. The margins are those the standard controls draw with: a push
// button's frame and focus rectangle, a check box's box and gap, a group
// box's inset, a drop-down list's button.
struct Fit {
  bool measured = false;
  bool fits = true;
  SIZE need{};  // what the text takes (wrapped where the control wraps)
  SIZE room{};  // what the control gives it
  std::wstring text;
};

Fit MeasureText(HWND control, const std::wstring& text, int roomW, int roomH, bool wraps) {
  Fit f;
  f.measured = true;
  f.text = text;
  f.room = SIZE{roomW, roomH};
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT r{0, 0, roomW, 0};
  UINT flags = DT_CALCRECT | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  f.need = SIZE{r.right - r.left, r.bottom - r.top};
  f.fits = f.need.cx <= roomW && f.need.cy <= roomH;
  return f;
}

Fit MeasureControl(HWND c) {
  RECT client{};
  GetClientRect(c, &client);
  const int w = client.right, h = client.bottom;
  const std::wstring cls = ClassOf(c);
  const LONG style = GetWindowLongW(c, GWL_STYLE);
  const std::wstring text = TextOf(c);
  if (cls == L"Static") {
    const LONG type = style & SS_TYPEMASK;
    if (text.empty() || type > SS_RIGHT) return {};
    return MeasureText(c, text, w, h, true);
  }
  if (cls == L"Button") {
    if (text.empty()) return {};
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) return MeasureText(c, text, w - 16, h, false);
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
        type == BS_AUTORADIOBUTTON) {
      const int box = GetSystemMetrics(SM_CXMENUCHECK) + 4;
      return MeasureText(c, text, w - box, h, (style & BS_MULTILINE) != 0);
    }
    return MeasureText(c, text, w - 8, h - 4, (style & BS_MULTILINE) != 0);
  }
  if (cls == L"ComboBox") {
    // The widest entry against the box without its drop-down button.
    Fit widest;
    LRESULT n = Send(c, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      wchar_t item[512] = {};
      if (Send(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= 511) continue;
      Send(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      RECT box{};
      GetWindowRect(c, &box);
      const int itemHeight = static_cast<int>(Send(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
      Fit f = MeasureText(c, item, w - GetSystemMetrics(SM_CXVSCROLL) - 6, itemHeight, false);
      if (!widest.measured || !f.fits || (widest.fits && f.need.cx > widest.need.cx)) widest = f;
    }
    return widest;
  }
  return {};
}

// The caption against the title bar of a top-level dialog: the caption font,
// without the close button and the frame.
Fit MeasureCaption(HWND dialog) {
  Fit f;
  const std::wstring text = TextOf(dialog);
  if (text.empty() || (GetWindowLongW(dialog, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return f;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  DeleteObject(font);
  RECT window{};
  GetWindowRect(dialog, &window);
  f.measured = true;
  f.text = text;
  f.need = SIZE{r.right, r.bottom};
  f.room =
      SIZE{window.right - window.left - metrics.iCaptionWidth - 2 * GetSystemMetrics(SM_CXFIXEDFRAME) - 8,
           metrics.iCaptionHeight};
  f.fits = f.need.cx <= f.room.cx;
  return f;
}

std::wstring FaceOf(HWND w) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return face;
}

void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < ms) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

// The window as it is on the screen, as a 24-bit BMP file.
bool SaveWindowImage(HWND w, const std::string& path) {
  RECT r{};
  GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD size = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + size;
  bool ok = false;
  if (FILE* out = _wfopen(Wide(path).c_str(), L"wb")) {
    ok = std::fwrite(&file, sizeof file, 1, out) == 1 &&
         std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 && bits != nullptr &&
         std::fwrite(bits, size, 1, out) == 1;
    ok = std::fclose(out) == 0 && ok;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::wstring ModuleString(HMODULE module, UINT id) {
  const wchar_t* p = nullptr;
  int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&p), 0);
  return n > 0 ? std::wstring(p, static_cast<std::size_t>(n)) : std::wstring();
}

std::wstring FormatOne(std::wstring pattern, const std::wstring& value) {
  auto at = pattern.find(L"%s");
  if (at != std::wstring::npos) pattern.replace(at, 2, value);
  return pattern;
}

int Report(const char* dialog, HWND c, const Fit& f, int& measured) {
  if (!f.measured) return 0;
  ++measured;
  std::printf("%s %s %d %s need %ldx%ld room %ldx%ld %s\n", f.fits ? "fit" : "CUT", dialog,
              c == nullptr ? 0 : GetDlgCtrlID(c), c == nullptr ? "caption" : Utf8(ClassOf(c)).c_str(),
              f.need.cx, f.need.cy, f.room.cx, f.room.cy, Quote(f.text).c_str());
  return f.fits ? 0 : 1;
}

// fit MODULE IMAGE_PREFIX: opens every dialog of the language module as the
// program fills it (the page inside the main dialog, its lists and tab, the
// texts the program sets at run time) and measures each text against its
// control; saves the main dialog as IMAGE_PREFIX-main.bmp. One line per
// measured text ("fit" or "CUT"), then "measured N cut M"; exit status 1
// when a text does not fit.
int FitModule(const std::string& modulePath, const std::string& imagePrefix) {
  HMODULE module = LoadLibraryExW(Wide(modulePath).c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    std::printf("ERR cannot load %s\n", modulePath.c_str());
    return 2;
  }
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(module);
  int measured = 0, cut = 0;
  auto measureAll = [&](const char* name, HWND dialog) {
    std::printf("font %s %s\n", name, Quote(FaceOf(dialog)).c_str());
    if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) == 0)
      cut += Report(name, nullptr, MeasureCaption(dialog), measured);
    for (HWND c : Descendants(dialog)) {
      if (GetParent(c) != dialog || !IsWindowVisible(c)) continue;
      cut += Report(name, c, MeasureControl(c), measured);
    }
  };
  auto open = [&](int id, HWND parent) {
    HWND w = CreateDialogParamW(instance, MAKEINTRESOURCEW(id), parent, IgnoreMessages, 0);
    if (w == nullptr) std::printf("ERR no dialog %d\n", id);
    return w;
  };

  // Main dialog with its page, as the program places it.
  if (HWND main = open(IDD_MAIN, nullptr)) {
    SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    std::wstring basic = ModuleString(module, IDS_TAB_BASIC);
    tab.pszText = basic.data();
    SendMessageW(GetDlgItem(main, IDC_TABS), TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tab));
    SendMessageW(GetDlgItem(main, IDC_PRINTER_LIST), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"QX-7100"));
    SendMessageW(GetDlgItem(main, IDC_PRINTER_LIST), CB_SETCURSEL, 0, 0);
    SetWindowTextW(main, ModuleString(module, IDS_TITLE).c_str());
    HWND page = open(IDD_PAGE_BASIC, main);
    if (page != nullptr) {
      RECT place{};
      GetWindowRect(GetDlgItem(main, IDC_PAGE_PLACE), &place);
      MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&place), 2);
      SetWindowPos(page, HWND_TOP, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
      for (UINT s = 1010; s <= 1020; ++s)
        SendMessageW(GetDlgItem(page, IDC_AUTO_OFF), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(ModuleString(module, s).c_str()));
      for (UINT s = 1041; s <= 1051; ++s)
        SendMessageW(GetDlgItem(page, IDC_CALIBRATION), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(ModuleString(module, s).c_str()));
      SendMessageW(GetDlgItem(page, IDC_AUTO_OFF), CB_SETCURSEL, 0, 0);
      SendMessageW(GetDlgItem(page, IDC_CALIBRATION), CB_SETCURSEL, 5, 0);
    }
    ShowWindow(main, SW_SHOW);
    UpdateWindow(main);
    PumpFor(600);
    measureAll("main", main);
    if (page != nullptr) measureAll("page", page);
    if (!SaveWindowImage(main, imagePrefix + "-main.bmp")) std::printf("ERR no image of the main dialog\n");
    DestroyWindow(main);
  }
  if (HWND about = open(IDD_ABOUT, nullptr)) {
    SetDlgItemTextW(about, IDC_VERSION, FormatOne(ModuleString(module, IDS_VERSION), L"1.0.0").c_str());
    SetDlgItemTextW(about, IDC_NOTICE, FormatOne(ModuleString(module, IDS_NOTICE), L"2014").c_str());
    ShowWindow(about, SW_SHOW);
    measureAll("about", about);
    DestroyWindow(about);
  }
  if (HWND select = open(IDD_SELECT, nullptr)) {
    ShowWindow(select, SW_SHOW);
    measureAll("select", select);
    DestroyWindow(select);
  }
  if (HWND option = open(IDD_OPTION, nullptr)) {
    ShowWindow(option, SW_SHOW);
    measureAll("option", option);
    DestroyWindow(option);
  }
  if (HWND progress = open(IDD_PROGRESS, nullptr)) {
    ShowWindow(progress, SW_SHOW);
    // The program shows one of three texts in it.
    for (UINT s : {IDS_PROGRESS_APPLYING, IDS_PROGRESS_RETRIEVING, IDS_PROGRESS_INITIALIZING}) {
      HWND text = GetDlgItem(progress, IDC_PROGRESS_TEXT);
      SetWindowTextW(text, ModuleString(module, s).c_str());
      cut += Report("progress", text, MeasureControl(text), measured);
    }
    cut += Report("progress", nullptr, MeasureCaption(progress), measured);
    DestroyWindow(progress);
  }
  FreeLibrary(module);
  std::printf("measured %d cut %d\n", measured, cut);
  return cut == 0 ? 0 : 1;
}

// One command; prints its answer lines (without the final ".").
// The self-test's message box, shown on a thread of its own.
struct SelfTestBox {
  std::wstring text;
  UINT style;
};

DWORD WINAPI ShowSelfTestBox(LPVOID p) {
  auto* b = static_cast<SelfTestBox*>(p);
  MessageBoxW(nullptr, b->text.c_str(), L"Error", b->style);
  delete b;
  return 0;
}

void Dispatch(const std::vector<std::string>& a) {
  std::string error;
  auto arg = [&](std::size_t i) -> std::string { return i < a.size() ? a[i] : std::string(); };
  const std::string& verb = a[0];
  if (verb == "start") {
    // start EXE TAIL: the command line is the quoted program path, a blank
    // and TAIL exactly as given.
    std::wstring exe = Wide(arg(1));
    std::wstring line = L"\"" + exe + L"\" " + Wide(arg(2));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi)) {
      error = "cannot start (error " + std::to_string(GetLastError()) + ")";
    } else {
      CloseHandle(pi.hThread);
      processes[pi.dwProcessId] = pi.hProcess;
      std::printf("pid %lu\n", pi.dwProcessId);
    }
  } else if (verb == "start-limited") {
    // start-limited EXE TAIL: as start, with the Administrators group of
    // the probe's token turned into a deny-only group.
    HANDLE own = nullptr, limited = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                             &administrators);
    SID_AND_ATTRIBUTES disable{administrators, 0};
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own) ||
        !CreateRestrictedToken(own, 0, 1, &disable, 0, nullptr, 0, nullptr, &limited)) {
      error = "no restricted token (error " + std::to_string(GetLastError()) + ")";
    } else {
      std::wstring exe = Wide(arg(1));
      std::wstring line = L"\"" + exe + L"\" " + Wide(arg(2));
      std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
      STARTUPINFOW si{};
      si.cb = sizeof si;
      PROCESS_INFORMATION pi{};
      if (!CreateProcessAsUserW(limited, exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder.c_str(), &si, &pi)) {
        error = "cannot start (error " + std::to_string(GetLastError()) + ")";
      } else {
        CloseHandle(pi.hThread);
        processes[pi.dwProcessId] = pi.hProcess;
        std::printf("pid %lu\n", pi.dwProcessId);
      }
    }
    if (limited != nullptr) CloseHandle(limited);
    if (own != nullptr) CloseHandle(own);
    if (administrators != nullptr) FreeSid(administrators);
  } else if (verb == "exit") {
    // exit PID TIMEOUT: waits for the program to end, prints its exit code.
    auto it = processes.find(Number(arg(1)));
    if (it == processes.end()) {
      error = "unknown process";
    } else if (WaitForSingleObject(it->second, Number(arg(2))) != WAIT_OBJECT_0) {
      error = "still running";
    } else {
      DWORD code = 0;
      GetExitCodeProcess(it->second, &code);
      std::printf("exit %lu\n", code);
    }
  } else if (verb == "kill") {
    for (auto& [pid, handle] : processes) {
      if (WaitForSingleObject(handle, 0) != WAIT_OBJECT_0) TerminateProcess(handle, 99);
    }
  } else if (verb == "dialog") {
    // dialog CAPTION CONTROL_ID TIMEOUT: a visible top-level dialog with this
    // caption holding a control with this id.
    std::wstring caption = Wide(arg(1));
    int id = static_cast<int>(Number(arg(2)));
    HWND w = WaitFor(Number(arg(3)), [&]() -> HWND {
      for (HWND t : TopLevel()) {
        if (IsWindowVisible(t) && IsDialog(t) && TextOf(t) == caption && Descendant(t, id) != nullptr)
          return t;
      }
      return nullptr;
    });
    if (w == nullptr) {
      error = "no dialog \"" + arg(1) + "\" with control " + arg(2);
    } else {
      std::printf("hwnd %s\n", Hex(w).c_str());
    }
  } else if (verb == "msgbox") {
    // msgbox TIMEOUT: the first visible message box.
    HWND w = WaitFor(Number(arg(1)), []() -> HWND {
      for (HWND t : TopLevel()) {
        if (!IsWindowVisible(t) || !IsDialog(t) || MessageText(t) == nullptr) continue;
        for (HWND c : Descendants(t)) {
          if (ClassOf(c) == L"Button" && IsWindowVisible(c)) return t;
        }
      }
      return nullptr;
    });
    if (w == nullptr) {
      error = "no message box";
    } else {
      Sleep(200);  // let it paint before the icon is read from the screen
      PrintMessageBox(w);
    }
  } else if (verb == "filedialog") {
    // filedialog TIMEOUT: a visible dialog with a file name box and an OK
    // button; "kind common" for the older common dialog (with its folder
    // box "Save in:" / "Look in:"), "kind item" for the shell's item dialog.
    HWND w = WaitFor(Number(arg(1)), []() -> HWND {
      for (HWND t : TopLevel()) {
        if (IsWindowVisible(t) && IsDialog(t) && FileNameBox(t) != nullptr && Descendant(t, IDOK) != nullptr)
          return t;
      }
      return nullptr;
    });
    if (w == nullptr) {
      error = "no file dialog";
    } else {
      std::printf("hwnd %s\ncaption %s\nname %s\n", Hex(w).c_str(), Quote(TextOf(w)).c_str(),
                  Quote(TextOf(FileNameBox(w))).c_str());
      std::printf("kind %s\n", Descendant(w, cmb2) != nullptr ? "common" : "item");
      std::printf("filter %s\n", Quote(FileTypeText(w)).c_str());
    }
  } else if (verb == "filename") {
    // filename HWND PATH: types PATH into the file dialog's name box.
    HWND box = FileNameBox(Handle(arg(1)));
    if (box == nullptr)
      error = "no file name box";
    else
      Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(arg(2)).c_str()));
  } else if (verb == "gone") {
    // gone HWND TIMEOUT: waits until the window is closed or hidden.
    HWND h = Handle(arg(1));
    HWND w = WaitFor(Number(arg(2)),
                     [&]() -> HWND { return (!IsWindow(h) || !IsWindowVisible(h)) ? h : nullptr; });
    if (w == nullptr) error = "still open";
  } else if (verb == "windows") {
    for (HWND t : TopLevel()) {
      if (!IsWindowVisible(t)) continue;
      DWORD pid = 0;
      GetWindowThreadProcessId(t, &pid);
      RECT r{};
      GetWindowRect(t, &r);
      std::printf("%s %s %s pid %lu enabled %d rect %s\n", Hex(t).c_str(), Utf8(ClassOf(t)).c_str(),
                  Quote(TextOf(t)).c_str(), pid, IsWindowEnabled(t) ? 1 : 0, Rect4(r).c_str());
    }
  } else if (verb == "dump") {
    HWND h = Handle(arg(1));
    for (HWND c : Descendants(h)) {
      RECT r = ClientRectOf(c, h);
      std::printf("%d %s %s parent %d rect %s visible %d enabled %d style 0x%lx\n", GetDlgCtrlID(c),
                  Utf8(ClassOf(c)).c_str(), Quote(TextOf(c)).c_str(), GetDlgCtrlID(GetParent(c)),
                  Rect4(r).c_str(), IsWindowVisible(c) ? 1 : 0, IsWindowEnabled(c) ? 1 : 0,
                  static_cast<unsigned long>(GetWindowLongW(c, GWL_STYLE)));
    }
  } else if (verb == "geometry") {
    // geometry HWND ID: screen rectangle, style and extended style of a
    // control (ID 0: of the window itself; ID -1: of a message box's text).
    HWND h = Handle(arg(1));
    const long id = std::strtol(arg(2).c_str(), nullptr, 0);
    HWND c = id == 0 ? h : id == -1 ? MessageText(h) : Descendant(h, static_cast<int>(id));
    RECT r{};
    if (c == nullptr || !GetWindowRect(c, &r)) {
      error = "no control " + arg(2);
    } else {
      std::printf("rect %s\nstyle 0x%lx\nexstyle 0x%lx\n", Rect4(r).c_str(),
                  static_cast<unsigned long>(GetWindowLongW(c, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongW(c, GWL_EXSTYLE)));
    }
  } else if (verb == "rect") {
    RECT r{};
    if (!GetWindowRect(Handle(arg(1)), &r))
      error = "no window";
    else
      std::printf("%s\n", Rect4(r).c_str());
  } else if (verb == "state") {
    HWND h = Handle(arg(1));
    if (!IsWindow(h))
      error = "no window";
    else
      std::printf("visible %d enabled %d iconic %d foreground %d\n", IsWindowVisible(h) ? 1 : 0,
                  IsWindowEnabled(h) ? 1 : 0, IsIconic(h) ? 1 : 0, GetForegroundWindow() == h ? 1 : 0);
  } else if (verb == "text") {
    // text HWND ID: the text of a control (ID 0: of the window itself).
    HWND h = Handle(arg(1));
    HWND c = Number(arg(2)) == 0 ? h : Descendant(h, static_cast<int>(Number(arg(2))));
    if (c == nullptr)
      error = "no control " + arg(2);
    else
      std::printf("%s\n", Quote(TextOf(c)).c_str());
  } else if (verb == "combo") {
    // combo HWND ID: the selection and the entries of a drop-down list.
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (c == nullptr) {
      error = "no control " + arg(2);
    } else {
      LRESULT count = Send(c, CB_GETCOUNT, 0, 0);
      std::printf("sel %ld\ncount %ld\n", static_cast<long>(Send(c, CB_GETCURSEL, 0, 0)),
                  static_cast<long>(count));
      for (LRESULT i = 0; i < count; ++i) {
        LRESULT n = Send(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::vector<wchar_t> text(static_cast<std::size_t>(n > 0 ? n : 0) + 2, L'\0');
        Send(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        std::printf("item %ld %s\n", static_cast<long>(i), Quote(text.data()).c_str());
      }
    }
  } else if (verb == "select") {
    // select HWND ID INDEX: selects an entry as the user would (the owner
    // hears of the change).
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (c == nullptr) {
      error = "no control " + arg(2);
    } else {
      Send(c, CB_SETCURSEL, static_cast<WPARAM>(std::strtol(arg(3).c_str(), nullptr, 0)), 0);
      PostMessageW(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(c));
    }
  } else if (verb == "settext") {
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (c == nullptr)
      error = "no control " + arg(2);
    else
      Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(arg(3)).c_str()));
  } else if (verb == "check") {
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (c == nullptr)
      error = "no control " + arg(2);
    else if (arg(3).empty())
      std::printf("checked %ld\n", static_cast<long>(Send(c, BM_GETCHECK, 0, 0)));
    else
      Send(c, BM_SETCHECK, Number(arg(3)), 0);
  } else if (verb == "press") {
    // press HWND ID: the button's click as the dialog hears it, posted so
    // that a modal loop it starts does not hold up the probe.
    HWND h = Handle(arg(1));
    HWND c = Descendant(h, static_cast<int>(Number(arg(2))));
    if (!PostMessageW(h, WM_COMMAND, MAKEWPARAM(Number(arg(2)), BN_CLICKED), reinterpret_cast<LPARAM>(c)))
      error = "post failed";
  } else if (verb == "setfocus") {
    // setfocus HWND ID: moves the dialog's focus to a control.
    HWND h = Handle(arg(1));
    HWND c = Descendant(h, static_cast<int>(Number(arg(2))));
    if (c == nullptr)
      error = "no control " + arg(2);
    else if (!PostMessageW(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE))
      error = "post failed";
  } else if (verb == "command") {
    // command HWND ID: a menu command.
    if (!PostMessageW(Handle(arg(1)), WM_COMMAND, MAKEWPARAM(Number(arg(2)), 0), 0)) error = "post failed";
  } else if (verb == "post") {
    if (!PostMessageW(Handle(arg(1)), Number(arg(2)), Number(arg(3)), static_cast<LPARAM>(Number(arg(4)))))
      error = "post failed";
  } else if (verb == "click") {
    // click HWND ID DX DY [down|up]: a real mouse click DX, DY pixels from
    // the control's top-left corner (negative: from its right or bottom
    // edge), or only its press or release.
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (Number(arg(2)) == 0) c = Handle(arg(1));
    RECT r{};
    if (c == nullptr || !GetWindowRect(c, &r)) {
      error = "no control " + arg(2);
    } else {
      long dx = std::strtol(arg(3).c_str(), nullptr, 0), dy = std::strtol(arg(4).c_str(), nullptr, 0);
      int x = static_cast<int>(dx >= 0 ? r.left + dx : r.right + dx);
      int y = static_cast<int>(dy >= 0 ? r.top + dy : r.bottom + dy);
      if (!Click(x, y, arg(5)))
        error = "input refused";
      else
        std::printf("at %d %d\n", x, y);
    }
  } else if (verb == "key") {
    if (!Keys(arg(1), error) && error.empty()) error = "input refused";
  } else if (verb == "activate") {
    HWND h = Handle(arg(1));
    SetForegroundWindow(h);
    if (WaitFor(2000, [&]() -> HWND { return GetForegroundWindow() == h ? h : nullptr; }) == nullptr)
      error = "not in front";
  } else if (verb == "foreground") {
    HWND f = GetForegroundWindow();
    std::printf("hwnd %s %s\n", Hex(f).c_str(), Quote(f ? TextOf(f) : L"").c_str());
  } else if (verb == "focus") {
    // focus HWND: the control holding the keyboard focus in HWND's thread.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(Handle(arg(1)), nullptr);
    if (!GetGUIThreadInfo(thread, &info))
      error = "no thread information";
    else
      std::printf("focus %d %s\n", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0,
                  info.hwndFocus ? Utf8(ClassOf(info.hwndFocus)).c_str() : "none");
  } else if (verb == "tab") {
    HWND c = Descendant(Handle(arg(1)), static_cast<int>(Number(arg(2))));
    if (c == nullptr)
      error = "no control " + arg(2);
    else
      std::printf("sel %ld count %ld\n", static_cast<long>(Send(c, TCM_GETCURSEL, 0, 0)),
                  static_cast<long>(Send(c, TCM_GETITEMCOUNT, 0, 0)));
  } else if (verb == "popupmenu") {
    // popupmenu TIMEOUT: a visible pop-up menu window.
    HWND w = WaitFor(Number(arg(1)), []() -> HWND {
      for (HWND t : TopLevel()) {
        if (IsWindowVisible(t) && ClassOf(t) == L"#32768") return t;
      }
      return nullptr;
    });
    if (w == nullptr) {
      error = "no menu";
    } else {
      RECT r{};
      GetWindowRect(w, &r);
      std::printf("hwnd %s\nrect %s\n", Hex(w).c_str(), Rect4(r).c_str());
    }
  } else if (verb == "layout") {
    int bad = CheckLayout(Handle(arg(1)), arg(2), error);
    if (bad > 0) error = std::to_string(bad) + " differences";
  } else if (verb == "regset") {
    SetRegistry(arg(1), arg(2), arg(3), error);
  } else if (verb == "regget") {
    // regget KEY NAME: a string value ("" names the key's default value),
    // printed as it is.
    std::wstring value;
    if (GetRegistry(arg(1), arg(2), value, error)) std::printf("value %s\n", Utf8(value).c_str());
  } else if (verb == "selftest") {
    // selftest TEXT STYLE: a message box of the probe itself, to try the
    // harness without the settings program.
    auto* box = new SelfTestBox{Wide(arg(1)), static_cast<UINT>(Number(arg(2)))};
    HANDLE thread = CreateThread(nullptr, 0, ShowSelfTestBox, box, 0, nullptr);
    if (thread == nullptr)
      delete box;
    else
      CloseHandle(thread);
  } else if (verb == "sleep") {
    Sleep(Number(arg(1)));
  } else {
    error = "unknown command " + verb;
  }
  if (!error.empty()) std::printf("ERR %s\n", error.c_str());
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find('\t', at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  InitCommonControls();
  if (argc >= 2 && std::strcmp(argv[1], "setup") == 0) {
    // setup KEY NAME DATA [KEY NAME DATA ...]
    for (int i = 2; i + 2 < argc + 0 && i + 2 <= argc - 1; i += 3) {
      std::string error;
      if (!SetRegistry(argv[i], argv[i + 1], argv[i + 2], error)) {
        std::fprintf(stderr, "qxgui-probe: %s\n", error.c_str());
        return 1;
      }
    }
    return 0;
  }
  // Plain line ends for the script reading the answers.
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc == 4 && std::strcmp(argv[1], "fit") == 0) return FitModule(argv[2], argv[3]);
  char buffer[8192];
  int status = 0;
  while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> words = Split(line);
    if (words[0] == "quit") break;
    Dispatch(words);
    std::printf(".\n");
    // The script reads each answer before it sends the next command: when
    // the answer cannot reach it, there is no one left to serve.
    if (std::fflush(stdout) != 0) {
      status = 1;
      break;
    }
  }
  for (auto& [pid, handle] : processes) CloseHandle(handle);
  return status;
}
