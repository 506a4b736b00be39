/*
 * Runs dialogs from templates with a message loop of its own and keeps the state they share: the
 * resource module, the strings, the application name, the main window and the key handlers by
 * window. DoModal creates the window, Proc ties it to its Dialog object and Handle turns messages
 * into calls of the virtual handlers. EndDialog just marks the end; DoModal then takes the window
 * down. The shared state has no locking, so keep its use on one thread.
 */
#include "win32/framework.h"

#include <algorithm>
#include <map>

#include "ui/dialog_logic.h"

namespace qx::devset::win {
namespace {

HINSTANCE g_resources = nullptr;
StringTable g_strings;
HWND g_mainWindow = nullptr;
// Registering a window again replaces its handler. The handlers of Dialog capture the object, so
// an entry must be removed before its object goes.
std::map<HWND, std::function<bool(MSG&)>> g_preTranslators;

// The title of message boxes; built on first use, so that a failed
// allocation is thrown to a caller.
std::u16string& AppNameStorage() {
  static std::u16string name = u"Device settings";
  return name;
}

// Offers the message to the window it is for and then to its parents.
bool PreTranslateChain(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  for (HWND h = msg.hwnd; h != nullptr; h = GetParent(h)) {
    auto it = g_preTranslators.find(h);
    if (it != g_preTranslators.end() && it->second && it->second(msg)) return true;
    // Stops at the first window that is not a child: GetParent would go on to the owner there, and
    // a dialog's keys would reach the handler of the window behind it.
    if ((GetWindowLongW(h, GWL_STYLE) & WS_CHILD) == 0) break;
  }
  return false;
}

// Keyboard and mouse input for a window whose top-level window is disabled
// (an owner of the running modal dialog) is dropped, so that it cannot start
// a command behind the modal dialog.
bool InputToDisabledWindow(const MSG& msg) {
  bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
               (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
  if (!input || msg.hwnd == nullptr) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  return root != nullptr && !IsWindowEnabled(root);
}

}  // namespace

void CentreWindow(HWND hwnd, HWND over) {
  RECT self;
  GetWindowRect(hwnd, &self);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  if (over != nullptr && IsWindowVisible(over) && !IsIconic(over)) GetWindowRect(over, &around);
  auto rect = [](const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; };
  Point at = CentreOver(rect(around), self.right - self.left, self.bottom - self.top, rect(work));
  SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HINSTANCE ResourceModule() { return g_resources != nullptr ? g_resources : GetModuleHandleW(nullptr); }
void SetResourceModule(HINSTANCE module) { g_resources = module; }
const StringTable& Strings() { return g_strings; }
void SetStrings(StringTable strings) { g_strings = std::move(strings); }
std::u16string LoadText(std::uint32_t id) { return g_strings.Load(id); }
void SetAppName(const std::u16string& name) { AppNameStorage() = name; }
const std::u16string& AppName() { return AppNameStorage(); }
void SetMainWindow(HWND hwnd) { g_mainWindow = hwnd; }
HWND MainWindow() { return g_mainWindow; }

void RegisterPreTranslator(HWND hwnd, std::function<bool(MSG&)> handler) {
  g_preTranslators[hwnd] = std::move(handler);
}
void UnregisterPreTranslator(HWND hwnd) { g_preTranslators.erase(hwnd); }

int DialogMessageBox(HWND window, UINT style, const std::u16string& text) {
  if (window != nullptr && IsWindow(window) && (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0) {
    style |= MB_RTLREADING | MB_RIGHT;
  }
  // The last active pop-up is the dialog now on top, if one is open; owned by it, the box stays in
  // front of that dialog.
  HWND owner = g_mainWindow != nullptr && IsWindow(g_mainWindow) ? GetLastActivePopup(g_mainWindow) : nullptr;
  int answer = MessageBoxW(owner, W(text).c_str(), W(AppName()).c_str(), style);
  // The owner takes the keyboard again (not every window manager gives the
  // activation back by itself).
  if (owner != nullptr && IsWindowVisible(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
  return answer;
}

std::u16string WindowText(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  // One more than the length for the terminating null: for a caption of 3 characters the buffer
  // holds 4, and the text is cut back to the 3 that GetWindowTextW reports.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return U(text.c_str());
}

// Finds a window mainly for children made by CreateChild, as DoModal clears hwnd_ itself.
// DWLP_USER is zeroed before DestroyWindow, so Proc ignores the messages of the destruction and
// does not call into an object whose derived part is gone.
Dialog::~Dialog() {
  if (hwnd_ != nullptr) {
    UnregisterPreTranslator(hwnd_);
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
}

INT_PTR Dialog::DoModal() {
  HWND owner = parent_ != nullptr ? parent_ : g_mainWindow;
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  // Set before creation, since OnInitDialog may already call EndDialog; the dialog is then not
  // shown and the loop is skipped.
  ended_ = false;
  result_ = -1;
  HWND hwnd = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner, Proc,
                                 reinterpret_cast<LPARAM>(this));
  if (hwnd == nullptr) return -1;
  bool disabledOwner = false;
  // An owner already disabled, say by another modal dialog, is left alone here and stays disabled
  // afterwards.
  if (owner != nullptr && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    disabledOwner = true;
  }
  if (!ended_) {
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    OnShown();
  }
  while (!ended_) {
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // Puts WM_QUIT back for a loop outside this one; result_ stays -1 unless EndDialog has set
      // it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (InputToDisabledWindow(msg)) continue;
    // Before IsDialogMessageW, which would take keys such as Tab, Enter and Esc for itself.
    if (PreTranslateChain(msg)) continue;
    if (IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The owner is enabled before the dialog goes, so that it becomes active.
  if (disabledOwner) EnableWindow(owner, TRUE);
  ShowWindow(hwnd, SW_HIDE);
  UnregisterPreTranslator(hwnd);
  // From here Proc no longer finds the object, even for WM_NCDESTROY, so hwnd_ is cleared by hand
  // below.
  SetWindowLongPtrW(hwnd, DWLP_USER, 0);
  DestroyWindow(hwnd);
  hwnd_ = nullptr;
  if (owner != nullptr) SetActiveWindow(owner);
  return result_;
}

// Returns without a loop of its own; a loop already running, such as the parent's, must deliver
// the messages. On success Proc has set hwnd_ and run OnInitDialog by then.
bool Dialog::CreateChild(HWND parent) {
  parent_ = parent;
  HWND hwnd = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent, Proc,
                                 reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

void Dialog::EndDialog(INT_PTR result) {
  result_ = result;
  ended_ = true;
  // The loop tests ended_ between messages; the empty message wakes GetMessageW, which might
  // otherwise wait on.
  if (hwnd_ != nullptr) PostMessageW(hwnd_, WM_NULL, 0, 0);
}

// The object arrives as lParam of WM_INITDIALOG and is kept in DWLP_USER for later messages. Those
// that come earlier, such as WM_SETFONT, find null there and get the default handling.
INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->hwnd_ = hwnd;
    RegisterPreTranslator(hwnd, [self](MSG& m) { return self->PreTranslate(m); });
    // Placed before the initialisation, which may already open dialogs of
    // its own over this one.
    if (self->CentreOnOpen && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) == 0)
      CentreWindow(hwnd, GetWindow(hwnd, GW_OWNER));
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;
  // Last message of a window destroyed from outside, for instance a page going with its parent;
  // clearing hwnd_ keeps the destructor from destroying it again.
  if (msg == WM_NCDESTROY) {
    UnregisterPreTranslator(hwnd);
    SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
    return FALSE;
  }
  return self->Handle(msg, wParam, lParam);
}

INT_PTR Dialog::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (msg) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int code = HIWORD(wParam);
      // The derived class comes first and can take over IDOK and IDCANCEL by returning true.
      if (OnCommand(id, code, reinterpret_cast<HWND>(lParam))) return TRUE;
      if (id == IDOK && code == BN_CLICKED) {
        OnOK();
        return TRUE;
      }
      if (id == IDCANCEL && code == BN_CLICKED) {
        OnCancel();
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      OnCancel();
      return TRUE;
    case WM_NOTIFY:
      if (OnNotify(reinterpret_cast<NMHDR*>(lParam), result)) {
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
        return TRUE;
      }
      return FALSE;
    default:
      if (OnMessage(msg, wParam, lParam, result)) {
        // Messages whose result is the dialog procedure's return value.
        if (msg == WM_QUERYDRAGICON || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC ||
            msg == WM_CTLCOLORBTN || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
          return static_cast<INT_PTR>(result);
        }
        // TRUE tells the dialog manager just that the message was handled; the result itself
        // travels in DWLP_MSGRESULT.
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
        return TRUE;
      }
      return FALSE;
  }
}

void ComboBoxControl::AddString(const std::u16string& text) {
  SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(text).c_str()));
}
int ComboBoxControl::GetCurSel() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }
void ComboBoxControl::SetCurSel(int index) {
  SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
int ComboBoxControl::GetCount() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCOUNT, 0, 0)); }
std::u16string ComboBoxControl::GetText() const { return GetItemText(GetCurSel()); }
std::u16string ComboBoxControl::GetItemText(int index) const {
  // No selection is CB_ERR, -1, so GetText ends here with an empty text.
  if (index < 0 || index >= GetCount()) return {};
  LRESULT length = SendMessageW(hwnd_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT got =
      SendMessageW(hwnd_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return U(text.c_str());
}
void ComboBoxControl::ResetContent() { SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0); }
void ComboBoxControl::Invalidate() { InvalidateRect(hwnd_, nullptr, TRUE); }

}  // namespace qx::devset::win

#include "app/config.h"
#include "qx/platform/locale.h"

namespace qx::devset::win {

// The desktop is asked just when languageCode is empty; the right-to-left flags are added to the
// style the caller gave.
int StartupMessageBox(const std::u16string& languageCode, const std::u16string& text,
                      const std::u16string& caption, UINT style) {
  bool rtl = StartupMessageIsRightToLeft(languageCode, languageCode.empty() && DesktopIsRightToLeft());
  if (rtl) style |= MB_RTLREADING | MB_RIGHT;
  return MessageBoxW(nullptr, W(text).c_str(), W(caption).c_str(), style);
}

}  // namespace qx::devset::win
