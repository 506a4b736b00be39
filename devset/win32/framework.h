#pragma once
// A small dialog layer over plain Win32: the resource module of the active
// language, dialogs run from its templates with their own modal loop (so that
// dialogs and controls can look at keyboard messages first), and thin
// wrappers of the controls the settings tool uses.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/language.h"
#include "items/combo.h"

namespace qx::devset::win {

inline std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U(const wchar_t* s) {
  return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(s));
}

// The module every dialog, menu, icon and string comes from (the loaded
// language resource file; the program itself until one is loaded).
HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);

// The string table of the resource module.
const StringTable& Strings();
void SetStrings(StringTable strings);
std::u16string LoadText(std::uint32_t id);

// The application name (the caption of DialogMessageBox) and the main
// window (the owner of message boxes and of dialogs without a parent).
void SetAppName(const std::u16string& name);
const std::u16string& AppName();
void SetMainWindow(HWND hwnd);
HWND MainWindow();

// DialogMessageBox: caption = application name, owner = the main window's
// active pop-up; right-to-left when `window` has the right-to-left layout.
int DialogMessageBox(HWND window, UINT style, const std::u16string& text);

std::u16string WindowText(HWND hwnd);

// Places a top-level window centred over `over` (over the work area when
// `over` is empty, hidden or minimised) and on the work area (CentreOver).
void CentreWindow(HWND hwnd, HWND over);

// A dialog from a template of the resource module.
class Dialog {
 public:
  explicit Dialog(int templateId, HWND parent = nullptr) : templateId_(templateId), parent_(parent) {}
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; its owner (the parent, else the main window)
  // is disabled meanwhile. Returns the value given to EndDialog, -1 when the
  // dialog cannot be created.
  INT_PTR DoModal();
  // Creates the dialog as a modeless child of `parent` (pages).
  bool CreateChild(HWND parent);
  void EndDialog(INT_PTR result);

  HWND Hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  HWND Parent() const { return parent_; }
  // Whether DoModal centres the dialog over its owner (or the screen).
  bool CentreOnOpen = true;

  // Keyboard messages of the dialog and its controls before the dialog
  // manager sees them; true when consumed.
  virtual bool PreTranslate(MSG& msg) { return false; }

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  // DoModal has shown the dialog; its message loop runs next.
  virtual void OnShown() {}
  // A command; true when handled.
  virtual bool OnCommand(int id, int code, HWND control) { return false; }
  virtual bool OnNotify(NMHDR* header, LRESULT& result) { return false; }
  // Any other message; true when handled, with its result.
  virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  int templateId_;
  HWND parent_;
  HWND hwnd_ = nullptr;
  bool ended_ = false;
  INT_PTR result_ = 0;
};

// Windows whose objects look at messages before the dialog manager: the
// dialogs register themselves, subclassed controls do so too. The modal loop
// asks the window a message is for, then its parents.
void RegisterPreTranslator(HWND hwnd, std::function<bool(MSG&)> handler);
void UnregisterPreTranslator(HWND hwnd);

// A drop-down list control.
class ComboBoxControl final : public IComboBox {
 public:
  ComboBoxControl() = default;
  explicit ComboBoxControl(HWND hwnd) : hwnd_(hwnd) {}
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Hwnd() const { return hwnd_; }

  void AddString(const std::u16string& text) override;
  int GetCurSel() const override;
  void SetCurSel(int index) override;
  int GetCount() const override;
  std::u16string GetText() const override;
  std::u16string GetItemText(int index) const override;
  void ResetContent() override;
  void Invalidate() override;

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace qx::devset::win

namespace qx::devset::win {
// StartupMessageBox: a message box without owner; right-to-left for the
// language code "ARE", or with no code on a right-to-left desktop.
int StartupMessageBox(const std::u16string& languageCode, const std::u16string& text,
                      const std::u16string& caption, UINT style);
}  // namespace qx::devset::win
