// The English resource library as the program and other language libraries
// rely on it: every dialog, menu, icon and the version under its id, and the
// dialogs' controls with their ids, classes, texts and positions; then every
// other language library against it.
#include <windows.h>
// After windows.h.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// One control as stored in the template. Positions and sizes are in dialog units, and text can
// also be "#n" when the control names a resource, such as an icon, by ordinal.
struct Control {
  std::uint32_t id;
  std::wstring cls;  // class name or "#ordinal"
  std::wstring text;
  int x, y, cx, cy;
  std::uint32_t style;
};

// The parsed form of a dialog resource. It holds copies of the strings, so it stays usable after
// its module is freed.
struct Template {
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  int cx = 0, cy = 0;
  std::wstring menu, cls, caption, font;
  int pointSize = 0;
  std::vector<Control> controls;
};

// Reads an extended dialog template.
class Reader {
 public:
  // Keeps a pointer to the caller's bytes without copying them; they must stay mapped while the
  // reader is in use.
  Reader(const std::uint8_t* p, std::size_t size) : p_(p), size_(size) {}
  // Joins two bytes, low byte first: 34 12 gives 0x1234. Past the end it returns 0 but still
  // advances, so a short template gives zeros instead of a read outside the resource.
  std::uint16_t Word() {
    std::uint16_t v = 0;
    if (at_ + 2 <= size_) v = static_cast<std::uint16_t>(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  std::uint32_t Dword() {
    // The low word is read in its own statement because C++ does not fix the order in which the
    // two operands of | are evaluated.
    std::uint32_t lo = Word();
    return lo | (static_cast<std::uint32_t>(Word()) << 16);
  }
  // Coordinates are signed: 0xFFFF becomes -1.
  short Short() { return static_cast<short>(Word()); }
  std::wstring String() {
    std::wstring s;
    // Stops at the terminating zero. If that is missing, Word gives 0 past the end, so the loop
    // still finishes.
    for (std::uint16_t c = Word(); c != 0 && at_ <= size_; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  // A name or ordinal: "" for none, "#n" for an ordinal.
  std::wstring NameOrOrdinal() {
    std::uint16_t first = Word();
    if (first == 0) return L"";
    if (first == 0xFFFF) return L"#" + std::to_wstring(Word());
    // The word just read was the first character of a name, so the cursor goes back for String to
    // read it again.
    at_ -= 2;
    return String();
  }
  // Rounds the offset up to a multiple of four: 6 becomes 8, and 8 stays 8. The offset counts from
  // the start of the template.
  void AlignDword() { at_ = (at_ + 3) & ~std::size_t{3}; }
  void Skip(std::size_t n) { at_ += n; }

 private:
  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Loads the English library on the first call and keeps it for the whole run. The path is
// relative, so the tests depend on the working directory. As a data file the module offers its
// resources without its code being run.
HMODULE Library() {
  static HMODULE module = LoadLibraryExW(L"res\\qxdevset_ENU.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

// Walks the template in its stored order. Each read moves the cursor, so fields the tests do not
// need must still be read or skipped, or everything after them shifts.
Template LoadTemplate(int id, HMODULE module = Library()) {
  Template t;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  // A dialog that is not found comes back as the default Template, with no controls and an empty
  // caption.
  if (res == nullptr) return t;
  const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, res)));
  Reader r(p, SizeofResource(module, res));
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns a Template.
  EXPECT_EQ(r.Word(), 1);       // version
  EXPECT_EQ(r.Word(), 0xFFFF);  // extended template
  r.Dword();                    // help id
  t.exStyle = r.Dword();
  t.style = r.Dword();
  int count = r.Word();
  // The dialog's own x and y, which the tests do not compare.
  r.Short();
  r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.NameOrOrdinal();
  t.cls = r.NameOrOrdinal();
  t.caption = r.String();
  // The font fields are present only with this style. Reading them without it would consume the
  // start of the first control.
  if ((t.style & DS_SETFONT) != 0) {
    t.pointSize = r.Word();
    r.Word();   // weight
    r.Skip(2);  // italic, character set
    t.font = r.String();
  }
  for (int i = 0; i < count; ++i) {
    // Every control starts on a four-byte boundary, while the strings before it can end on any
    // even offset.
    r.AlignDword();
    Control c{};
    r.Dword();  // help id
    r.Dword();  // extended style
    c.style = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    // The id takes 32 bits in an extended template, so an id of -1 reads as 0xFFFFFFFF.
    c.id = r.Dword();
    c.cls = r.NameOrOrdinal();
    c.text = r.NameOrOrdinal();
    // Passes over the creation data: Word reads its length in bytes and moves past the length,
    // then Skip moves past the data.
    r.Skip(r.Word());
    t.controls.push_back(c);
  }
  return t;
}

// Class names ignore case, and the predefined classes may be named or given
// by ordinal: "#128" button, "#130" static, "#133" combo box.
std::wstring ClassKey(std::wstring cls) {
  // Upper case first, so that "Button" and "BUTTON" both end as "#128". A class outside the three
  // comes back in upper case, and an ordinal such as "#130" is unchanged.
  for (auto& ch : cls) ch = static_cast<wchar_t>(towupper(ch));
  if (cls == L"BUTTON") return L"#128";
  if (cls == L"STATIC") return L"#130";
  if (cls == L"COMBOBOX") return L"#133";
  return cls;
}

// Gives the first control with the id, or null. The pointer leads into t.controls, so it is good
// only while t lives.
const Control* Find(const Template& t, std::uint32_t id) {
  for (const auto& c : t.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Control classes by ordinal.
const wchar_t* const kButton = L"#128";
// Spelled as NameOrOrdinal and ClassKey give them, so they can be compared with either result.
const wchar_t* const kStatic = L"#130";
const wchar_t* const kComboBox = L"#133";

// What a test demands of one control. Styles are left out, as the tests check selected bits
// separately.
struct Expected {
  std::uint32_t id;
  std::wstring cls;
  std::wstring text;
  int x, y, cx, cy;
};

// Looks controls up by id, so their order does not matter and controls missing from the list are
// not reported.
void ExpectControls(const Template& t, const std::vector<Expected>& expected) {
  for (const auto& e : expected) {
    const Control* c = Find(t, e.id);
    // A failure here ends this helper only: the remaining entries go unchecked, but the calling
    // test continues.
    ASSERT_NE(c, nullptr) << "control " << e.id;
    // Both sides go through ClassKey, so a list may use the class name, as with SysTabControl32,
    // or the ordinal.
    EXPECT_EQ(ClassKey(c->cls), ClassKey(e.cls)) << "control " << e.id;
    EXPECT_EQ(c->text, e.text) << "control " << e.id;
    // Comparing vectors prints all four numbers on a mismatch. The extra parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<int>{c->x, c->y, c->cx, c->cy}), (std::vector<int>{e.x, e.y, e.cx, e.cy}))
        << "control " << e.id;
  }
}

TEST(EnglishResources, MainDialogAndPage) {
  // Must come first: with a null module FindResourceW would search the test program itself.
  ASSERT_NE(Library(), nullptr);
  Template main = LoadTemplate(102);
  EXPECT_EQ(main.caption, L"Device settings");
  EXPECT_EQ((std::vector<int>{main.cx, main.cy}), (std::vector<int>{396, 324}));
  // The dialog names its menu by ordinal; MenusIconsAndVersion checks the contents of menu 129.
  EXPECT_EQ(main.menu, L"#129");
  EXPECT_EQ(main.font, L"MS Sans Serif");
  EXPECT_EQ(main.pointSize, 9);
  EXPECT_NE(main.exStyle & WS_EX_APPWINDOW, 0u);
  for (DWORD s : {DWORD(WS_POPUP), DWORD(WS_CAPTION), DWORD(WS_SYSMENU), DWORD(DS_MODALFRAME)}) {
    // Compared with s and not with zero because WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME;
    // one of them alone must not pass.
    EXPECT_EQ(main.style & s, s);
  }
  ExpectControls(main, {{1000, kStatic, L"Printer:", 8, 5, 51, 10},
                        {1001, kComboBox, L"", 59, 3, 170, 59},
                        {1003, kButton, L"Current Settings", 289, 3, 100, 14},
                        {1002, L"SysTabControl32", L"", 7, 20, 382, 276},
                        {1096, kStatic, L"", 9, 36, 376, 258},
                        {1004, kButton, L"Apply", 245, 303, 70, 14},
                        {1005, kButton, L"Exit", 319, 303, 70, 14}});
  // CBS_DROPDOWNLIST is the value 3, which shares its bits with CBS_SIMPLE (1) and CBS_DROPDOWN
  // (2), so the whole mask has to match.
  EXPECT_EQ(Find(main, 1001)->style & (CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL),
            DWORD(CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL));
  EXPECT_EQ(Find(main, 1002)->style & TCS_MULTILINE, DWORD(TCS_MULTILINE));
  EXPECT_EQ(Find(main, 1096)->style & WS_VISIBLE, 0u);
  // The low four bits hold the button type as a number, so they are compared as a whole.
  EXPECT_EQ(Find(main, 1004)->style & 0xF, DWORD(BS_DEFPUSHBUTTON));

  Template page = LoadTemplate(130);
  EXPECT_EQ((std::vector<int>{page.cx, page.cy}), (std::vector<int>{380, 254}));
  EXPECT_NE(page.style & WS_CHILD, 0u);
  // Zero means that neither of the two caption bits is set: the page has no title bar and no
  // border from them.
  EXPECT_EQ(page.style & WS_CAPTION, 0u);
  ExpectControls(page, {{1006, kButton, L"Power Settings", 8, 9, 362, 32},
                        {1010, kStatic, L"Auto Power Off:", 23, 23, 150, 10},
                        {1011, kComboBox, L"", 179, 20, 174, 14},
                        {1036, kButton, L"Adjustment", 8, 48, 362, 75},
                        {1012, kStatic, L"Print Position Adjustment:", 23, 62, 150, 10},
                        {1018, kComboBox, L"", 179, 59, 174, 14},
                        {1015, kStatic, L"[Description]", 23, 82, 330, 9}});
  EXPECT_NE(Find(page, 1006)->style & WS_DISABLED, 0u);
  // The setting lists keep their order: list index = parameter index.
  EXPECT_EQ(Find(page, 1011)->style & CBS_SORT, 0u);
  EXPECT_EQ(Find(page, 1018)->style & CBS_SORT, 0u);
}

TEST(EnglishResources, SmallDialogs) {
  struct Dialog {
    int id;
    std::wstring caption;
    int cx, cy;
    std::vector<Expected> controls;
  };
  const std::vector<Dialog> dialogs{
      {104,
       L"Device settings",
       182,
       68,
       {{1127, kStatic, L"Select a printer:", 7, 7, 168, 17},
        {1126, kComboBox, L"", 7, 26, 168, 40},
        {IDOK, kButton, L"OK", 32, 47, 55, 14},
        {IDCANCEL, kButton, L"Cancel", 91, 47, 55, 14}}},
      {105,
       L"Option Settings",
       235,
       68,
       {{1130, kButton,
         L"Do not display an error message if the current settings cannot be retrieved at startup.", 10, 16,
         218, 18},
        {IDOK, kButton, L"OK", 61, 48, 55, 14},
        {IDCANCEL, kButton, L"Cancel", 120, 48, 55, 14}}},
      {100,
       L"Version Information",
       232,
       83,
       {{1134, kStatic, L"Version %s", 40, 25, 185, 12},
        {1135, kStatic, L"", 40, 41, 185, 17},
        {IDOK, kButton, L"OK", 88, 63, 55, 14}}},
      {149,
       L"Progress",
       192,
       49,
       {{1137, kStatic, L"Applying settings...", 7, 7, 178, 10},
        {1136, L"msctls_progress32", L"", 7, 22, 178, 12}}},
  };
  for (const auto& d : dialogs) {
    // Adds the dialog id to each failure message, since all the dialogs share the checks below.
    SCOPED_TRACE(d.id);
    Template t = LoadTemplate(d.id);
    EXPECT_EQ(t.caption, d.caption);
    EXPECT_EQ((std::vector<int>{t.cx, t.cy}), (std::vector<int>{d.cx, d.cy}));
    EXPECT_EQ(t.font, L"MS Sans Serif");
    // Demands these bits and ignores the others, so further styles do not fail the test.
    EXPECT_EQ(t.style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
              DWORD(WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    ExpectControls(t, d.controls);
  }
  Template about = LoadTemplate(100);
  bool icon = false;
  // The icon control is found by class and content, not by id: a static control whose text is the
  // ordinal of icon 146.
  for (const auto& c : about.controls) icon = icon || (ClassKey(c.cls) == kStatic && c.text == L"#146");
  EXPECT_TRUE(icon);
  const Control* box = Find(LoadTemplate(105), 1130);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->style & (BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP),
            DWORD(BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP));
}

// Lists one level of a menu by position, as pairs of command id and text. For a null menu the
// count is -1, so the list is empty.
std::vector<std::pair<UINT, std::wstring>> MenuItems(HMENU menu) {
  std::vector<std::pair<UINT, std::wstring>> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 127, MF_BYPOSITION);
    UINT id = GetMenuItemID(menu, i);
    // GetMenuItemID gives -1 for an entry that opens a submenu, stored here as 0. A separator also
    // has 0 but no text, so {0, "File"} is a submenu and {0, ""} a separator.
    items.emplace_back(id == static_cast<UINT>(-1) ? 0 : id, text);
  }
  return items;
}

TEST(EnglishResources, MenusIconsAndVersion) {
  using Items = std::vector<std::pair<UINT, std::wstring>>;
  HMENU main = LoadMenuW(Library(), MAKEINTRESOURCEW(129));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(MenuItems(main), (Items{{0, L"File"}, {0, L"Tools"}, {0, L"Help"}}));
  EXPECT_EQ(MenuItems(GetSubMenu(main, 0)), (Items{{32781, L"Apply Settings to the Printer"},
                                                   {32785, L"Save Settings in Command File..."},
                                                   {0, L""},
                                                   {32773, L"Import..."},
                                                   {32774, L"Export..."},
                                                   {0, L""},
                                                   {32775, L"Exit"}}));
  EXPECT_EQ(MenuItems(GetSubMenu(main, 1)),
            (Items{{32783, L"Reset to Factory Defaults..."}, {0, L""}, {32793, L"Option Settings..."}}));
  EXPECT_EQ(MenuItems(GetSubMenu(main, 2)), (Items{{32780, L"About..."}}));
  // A menu that belongs to no window is not freed by the system while the program runs, so it is
  // destroyed here.
  DestroyMenu(main);

  HMENU popup = LoadMenuW(Library(), MAKEINTRESOURCEW(139));
  ASSERT_NE(popup, nullptr);
  // The commands of menu 139 sit in its first submenu, not at the top level.
  EXPECT_EQ(MenuItems(GetSubMenu(popup, 0)), (Items{{32791, L"Apply"}, {32786, L"Save in command file..."}}));
  DestroyMenu(popup);

  for (int id : {146, 147}) {
    EXPECT_NE(FindResourceW(Library(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)), nullptr)
        << id;  // group icon
  }
  EXPECT_NE(FindResourceW(Library(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)), nullptr);  // version
  // No code: the library has no entry point.
  EXPECT_EQ(GetProcAddress(Library(), "DllMain"), nullptr);
}

// Every other language library as the program relies on it: the dialogs,
// controls (id, class, style), menus (command ids), icons and version of
// English, every text translated where English has one (positions and sizes
// are the language's own), and the right-to-left layout on every dialog in
// Arabic only.
TEST(LanguageResources, EveryModuleHasWhatEnglishHas) {
  for (const wchar_t* code : {L"JPN", L"CHS", L"CHT", L"KOR", L"DEU", L"FRA", L"ESN", L"ARE"}) {
    SCOPED_TRACE(code);
    const std::wstring path = std::wstring(L"res\\qxdevset_") + code + L".dll";
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // ASSERT in the test body ends the whole test, so the languages after a failing one are not
    // examined in that run.
    ASSERT_NE(module, nullptr);
    const bool rightToLeft = std::wstring(code) == L"ARE";
    for (int id : {100, 102, 104, 105, 130, 149}) {
      SCOPED_TRACE(id);
      Template english = LoadTemplate(id);
      Template t = LoadTemplate(id, module);
      // The loop below uses one index for both lists, so their sizes must agree first.
      ASSERT_EQ(t.controls.size(), english.controls.size());
      EXPECT_EQ(t.style, english.style);
      // An exact comparison: Arabic must have the English bits plus WS_EX_LAYOUTRTL, and any other
      // language fails if it has that bit and English does not.
      EXPECT_EQ(t.exStyle, english.exStyle | (rightToLeft ? WS_EX_LAYOUTRTL : 0));
      EXPECT_EQ(t.menu, english.menu);
      EXPECT_EQ(t.caption.empty(), english.caption.empty());
      for (std::size_t i = 0; i < t.controls.size(); ++i) {
        // Controls are paired by position, so here, unlike in ExpectControls, the order counts.
        // This also covers controls that share an id.
        const Control& c = t.controls[i];
        const Control& e = english.controls[i];
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(ClassKey(c.cls), ClassKey(e.cls));
        EXPECT_EQ(c.style, e.style) << c.id;
        // Compares whether there is a text, not its wording.
        EXPECT_EQ(c.text.empty(), e.text.empty()) << c.id;
      }
    }
    for (int id : {129, 139}) {
      HMENU english = LoadMenuW(Library(), MAKEINTRESOURCEW(id));
      HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(id));
      ASSERT_NE(menu, nullptr) << id;
      ASSERT_EQ(GetMenuItemCount(menu), GetMenuItemCount(english));
      for (int i = 0; i < GetMenuItemCount(english); ++i) {
        // Goes through the submenus one by one; of the top level only the number of entries is
        // compared.
        auto items = MenuItems(GetSubMenu(menu, i));
        auto englishItems = MenuItems(GetSubMenu(english, i));
        ASSERT_EQ(items.size(), englishItems.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
          // Command ids must be equal at each position, and submenus and separators both count as
          // 0.
          EXPECT_EQ(items[k].first, englishItems[k].first);
          EXPECT_EQ(items[k].second.empty(), englishItems[k].second.empty());
        }
      }
      DestroyMenu(menu);
      DestroyMenu(english);
    }
    for (int id : {146, 147}) {
      EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)), nullptr) << id;
    }
    EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)), nullptr);
    EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
    // Nothing refers to the module by now: the menus are destroyed and the templates hold copies.
    FreeLibrary(module);
  }
}

}  // namespace
