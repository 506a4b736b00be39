#include "ui/printer_list.h"

#include <gtest/gtest.h>

#include "app/text.h"
#include "comm/message_ids.h"
#include "qx/platform/utf8.h"
#include "qx/testing/devset_fakes.h"

namespace qx::devset::test {
namespace {

class ShownMessages final : public IMessageView {
 public:
  MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons) override {
    shown.push_back({text, icon});
    return MessageAnswer::Ok;
  }
  std::vector<std::pair<std::u16string, MessageIcon>> shown;
};

// Two models; printers of both drivers, one of a driver outside the list.
class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strings.Set(static_cast<std::uint32_t>(msg::kNoCompatiblePrinter), u"No compatible printer");
    host.AddPrinter(u"QX-7100 Office", u"QX-7100");
    host.AddPrinter(u"Other", u"Other Driver");
    host.AddPrinter(u"QX-7100 Lab", u"QX-7100");
    host.AddPrinter(u"QX-7100W Desk", u"QX-7100W");
    s.Models = {ModelInfo{u"QX-7100", 0x34, 0x60, u"a"}, ModelInfo{u"QX-7100W", 0x34, 0x61, u"b"}};
    s.Strings = &strings;
    s.Host = &host;
    s.View = &view;
  }
  std::vector<std::u16string> Errors() const {
    std::vector<std::u16string> texts;
    for (const auto& [text, icon] : view.shown)
      texts.push_back(text + (icon == MessageIcon::Error ? u" !" : u" ?"));
    return texts;
  }
  const std::vector<std::u16string> kNoPrinter{u"No compatible printer !"};

  StringTable strings;
  FakeHost host;
  ShownMessages view;
  Session s;
  MemoryComboBox combo;
  PrinterList list{s, combo};
};

TEST(FindPrinterEntryTest, FirstEntryThatBeginsWithTheNameIgnoringCase) {
  MemoryComboBox list;
  for (const char16_t* name : {u"Label A", u"QX-7100 (copy)", u"qx-7100", u"QX-7100"}) list.AddString(name);
  EXPECT_EQ(FindPrinterEntry(list, u"QX-7100"), 1);
  EXPECT_EQ(FindPrinterEntry(list, u"label a"), 0);
  EXPECT_EQ(FindPrinterEntry(list, u"Label AB"), -1);
  EXPECT_EQ(FindPrinterEntry(list, u""), 0);
  EXPECT_EQ(FindPrinterEntry(MemoryComboBox{}, u""), -1);
}

TEST_F(PrinterListTest, StartSelectsThePrinterAndTakesItsModel) {
  struct Case {
    std::u16string printer;
    bool opens;
    int selected;
    std::size_t model;
  };
  for (const auto& c : std::vector<Case>{
           {u"QX-7100W Desk", true, 2, 1},
           {u"QX-7100 Lab", true, 1, 0},
           // Not listed (another driver, or not installed at all).
           {u"Other", false, -1, 7},
           {u"Gone", false, -1, 7},
           // The list matches without case and by the beginning of the name,
           // the spooler does not: the printer has no model.
           {u"qx-7100 lab", false, 1, 7},
           // "QX-7100" begins "QX-7100 Office", which the spooler does not
           // know by that name.
           {u"QX-7100", false, 0, 7},
       }) {
    SCOPED_TRACE(Utf16ToUtf8(c.printer));
    combo.ResetContent();
    view.shown.clear();
    s.PrinterName = c.printer;
    s.CurrentModel = 7;
    EXPECT_EQ(list.Start(), c.opens);
    EXPECT_EQ(combo.GetCount(), 3);
    if (c.opens) {
      EXPECT_EQ(combo.GetCurSel(), c.selected);
    }
    EXPECT_EQ(s.CurrentModel, c.model);
    EXPECT_EQ(Errors(), c.opens ? std::vector<std::u16string>{} : kNoPrinter);
    EXPECT_EQ(s.PrinterName, c.printer);
  }
}

TEST_F(PrinterListTest, PickingAPrinterFollowsItsModel) {
  s.PrinterName = u"QX-7100 Lab";
  ASSERT_TRUE(list.Start());
  int builds = 0;
  auto build = [&] { ++builds; };

  // The initialisation's own call builds the page, once.
  list.SelectionChanged(build);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(list.ShownPrinter(), u"QX-7100 Lab");
  list.SelectionChanged(build);
  EXPECT_EQ(builds, 1);

  // Another printer of the same model.
  ASSERT_TRUE(combo.SelectText(u"QX-7100 Office"));
  list.SelectionChanged(build);
  EXPECT_EQ(s.PrinterName, u"QX-7100 Office");
  EXPECT_EQ(s.CurrentModel, 0u);
  // A printer of the other model.
  ASSERT_TRUE(combo.SelectText(u"QX-7100W Desk"));
  list.SelectionChanged(build);
  EXPECT_EQ(s.PrinterName, u"QX-7100W Desk");
  EXPECT_EQ(s.CurrentModel, 1u);
  EXPECT_TRUE(view.shown.empty());

  // A printer removed from the spooler after the list was filled: 5003,
  // the printer is taken, the model stays.
  host.printers.erase(host.printers.begin());
  ASSERT_TRUE(combo.SelectText(u"QX-7100 Office"));
  list.SelectionChanged(build);
  EXPECT_EQ(Errors(), kNoPrinter);
  EXPECT_EQ(s.PrinterName, u"QX-7100 Office");
  EXPECT_EQ(s.CurrentModel, 1u);
  EXPECT_EQ(builds, 1);
}

TEST_F(PrinterListTest, OpeningTheListFillsItAgain) {
  s.PrinterName = u"QX-7100 Office";
  ASSERT_TRUE(list.Start());
  list.SelectionChanged({});

  // The list is filled anew (not appended to), the tool's printer selected.
  ASSERT_TRUE(list.DroppingDown());
  EXPECT_EQ(combo.Entries(),
            (std::vector<std::u16string>{u"QX-7100 Office", u"QX-7100 Lab", u"QX-7100W Desk"}));
  EXPECT_EQ(combo.GetText(), u"QX-7100 Office");

  // The tool's printer was removed: entry 0, the printer name stays until
  // the user picks one.
  host.printers.erase(host.printers.begin());
  ASSERT_TRUE(list.DroppingDown());
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(s.PrinterName, u"QX-7100 Office");
  EXPECT_TRUE(view.shown.empty());

  // No compatible printer left: 5003 and the dialog closes.
  host.printers = {{u"Other", u"Other Driver", u"USB003", 0}};
  EXPECT_FALSE(list.DroppingDown());
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(Errors(), kNoPrinter);
}

}  // namespace
}  // namespace qx::devset::test
