/*
 * Checks the two setting items of the page, AutoOff and Calibration, through their whole cycle.
 * GetItems turns the selection of each box into a prepared command, which can then be sent,
 * written or dumped. In the other direction, a value read from the fake printer or an index
 * imported from a file is kept in the item until UpdateControl shows it in the box. The tests also
 * cover what happens without a selection, with an unlisted value and after a failed transfer.
 */
#include <gtest/gtest.h>

#include "app/ini.h"
#include "app/language.h"
#include "qx/testing/devset_fakes.h"
#include "ui/page.h"

namespace qx::devset::test {
namespace {

class ItemTest : public ::testing::Test {
 protected:
  void SetUp() override { page.Fill(ItemTexts()); }
  // Bindings and GetItems use the same order: AutoOff first, Calibration second.
  CComboItemTemplate& AutoOff() { return *page.Bindings()[0].second; }
  CComboItemTemplate& Calibration() { return *page.Bindings()[1].second; }
  MemoryComboBox autoOff;
  MemoryComboBox position;
  BasicPage page{autoOff, position};
};

TEST_F(ItemTest, ControlsShowTheTextsAndDefaults) {
  // The order counts as much as the texts, because exported files store the position in this list.
  EXPECT_EQ(autoOff.Entries(), (std::vector<std::u16string>{u"None", u"1 hour", u"2 hours", u"4 hours",
                                                            u"8 hours", u"12 hours"}));
  EXPECT_EQ(position.Entries(), (std::vector<std::u16string>{u"+2", u"+1", u"0", u"-1", u"-2"}));
  EXPECT_EQ(autoOff.GetText(), u"None");
  EXPECT_EQ(position.GetText(), u"0");
}

TEST_F(ItemTest, MissingTextKeepsTheListAligned) {
  StringTable partial;
  // Just entry 1 has a text. The others must appear as empty entries, because leaving them out
  // would move "1 hour" to index 0 and shift the stored indexes.
  partial.Set(1016, u"1 hour");
  MemoryComboBox a, p;
  BasicPage other(a, p);
  other.Fill(partial);
  ASSERT_EQ(a.GetCount(), 6);
  EXPECT_EQ(a.GetItemText(0), u"");
  EXPECT_EQ(a.GetItemText(1), u"1 hour");
}

TEST_F(ItemTest, PrepareBuildsTheSetCommandFromTheSelection) {
  // The last command byte is the value of the entry, not its index. AutoOff counts six per hour,
  // so 12 hours is 72, or 48 in hex. Calibration runs against the list: "+2" at index 0 gives 4
  // and "-2" at index 4 gives 0.
  struct Case {
    const char16_t* autoOff;
    const char16_t* position;
    std::string autoOffCmd;
    std::string positionCmd;
  } cases[] = {
      {u"2 hours", u"-1", "1B 69 55 41 00 0C", "1B 69 55 6D 00 01"},
      {u"None", u"+2", "1B 69 55 41 00 00", "1B 69 55 6D 00 04"},
      {u"12 hours", u"-2", "1B 69 55 41 00 48", "1B 69 55 6D 00 00"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(autoOff.SelectText(c.autoOff));
    ASSERT_TRUE(position.SelectText(c.position));
    auto items = page.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Hex(AutoOff().ApplyCommandBytes()), c.autoOffCmd);
    EXPECT_EQ(Hex(Calibration().ApplyCommandBytes()), c.positionCmd);
    EXPECT_EQ(items[0]->GetApplyCmdSize(), 6);
  }
  // A later change of the selection has no effect until the next Prepare.
  autoOff.SelectText(u"1 hour");
  EXPECT_EQ(Hex(AutoOff().ApplyCommandBytes()), "1B 69 55 41 00 48");
}

TEST_F(ItemTest, PrepareWithoutSelectionUsesTheDefaultEntry) {
  autoOff.SetCurSel(-1);
  position.SetCurSel(-1);
  page.GetItems();
  EXPECT_EQ(AutoOff().SelectedValue(), 0);
  // The default position "0" is entry 2 and its value is also 2, as 4 minus 2.
  EXPECT_EQ(Calibration().SelectedValue(), 2);
}

TEST_F(ItemTest, RetrieveReadsTheValueByteAndFallsBackToTheDefault) {
  FakeHost host;
  auto port = std::make_shared<CPort_USB>(u"USB001", host.io, host.clock);
  auto items = page.GetItems();
  struct Case {
    std::uint8_t autoOff, calibration;
    int autoOffIndex, calibrationIndex;
  } cases[] = {{24, 3, 3, 1}, {18, 9, 0, 2}, {72, 0, 5, 4}};  // 18 (3 hours) and 9 are not listed
  for (const auto& c : cases) {
    host.printer.autoOff = c.autoOff;
    host.printer.calibration = c.calibration;
    ASSERT_EQ(items[0]->Retrieve(port), 1);
    ASSERT_EQ(items[1]->Retrieve(port), 1);
    // The item keeps the byte as the printer sent it, so it stays 18 here even though the box will
    // show the default entry.
    EXPECT_EQ(AutoOff().CurrentValue(), c.autoOff);
    for (auto& item : items) item->UpdateControl();
    EXPECT_EQ(autoOff.GetCurSel(), c.autoOffIndex);
    EXPECT_EQ(position.GetCurSel(), c.calibrationIndex);
  }
  EXPECT_EQ(AutoOff().ShownIndex(), 5);
}

TEST_F(ItemTest, FailedTransfersChangeNothing) {
  FakeHost host;
  auto port = std::make_shared<CPort_USB>(u"USB001", host.io, host.clock);
  auto items = page.GetItems();
  host.printer.on = false;
  EXPECT_EQ(items[0]->Retrieve(port), 0);
  EXPECT_EQ(items[0]->Apply(port), 0);
  // A null port is reported as a failure in the same way as a printer that is off.
  EXPECT_EQ(items[0]->Retrieve(nullptr), 0);
  EXPECT_EQ(items[0]->Apply(nullptr), 0);
  EXPECT_EQ(AutoOff().ShownIndex(), 0);
  EXPECT_TRUE(items[0]->IsApplied());
}

TEST_F(ItemTest, ExportImportRoundTripStoresListIndexes) {
  TempDir dir;
  auto path = dir.Path("s.dat");
  autoOff.SelectText(u"4 hours");
  position.SelectText(u"+1");
  auto items = page.GetItems();
  EXPECT_EQ(items[0]->Export(path), 1);
  EXPECT_EQ(items[1]->Export(path), 1);
  EXPECT_EQ(ini::GetString(path, u"Settings", u"AutoOff", u""), u"3");
  EXPECT_EQ(ini::GetString(path, u"Settings", u"Calibration", u""), u"1");

  // Moves both boxes off the exported entries, so a matching text proves that the import worked.
  autoOff.SetCurSel(0);
  position.SetCurSel(0);
  for (auto& item : items) {
    ASSERT_EQ(item->Import(path), 1);
    item->UpdateControl();
  }
  EXPECT_EQ(autoOff.GetText(), u"4 hours");
  EXPECT_EQ(position.GetText(), u"+1");
  EXPECT_EQ(items[0]->Export(u""), 0);
  EXPECT_EQ(items[0]->Import(u""), 0);
}

TEST_F(ItemTest, ImportWithoutKeyOrOutsideTheList) {
  TempDir dir;
  auto path = dir.Path("s.dat");
  // AutoOff has six entries, 0 to 5, so 17 is a readable index with no entry behind it.
  WriteText(path, "[Settings]\nCalibration=255\nAutoOff=17\n");
  autoOff.SelectText(u"2 hours");
  auto items = page.GetItems();
  EXPECT_EQ(items[1]->Import(path), 0);  // 255 means "not stored"
  EXPECT_EQ(position.GetText(), u"0");
  // An index outside the list leaves the control without a selection; the
  // next command then sends the default entry.
  ASSERT_EQ(items[0]->Import(path), 1);
  items[0]->UpdateControl();
  EXPECT_EQ(autoOff.GetCurSel(), -1);
  page.GetItems();
  EXPECT_EQ(AutoOff().SelectedValue(), 0);
  EXPECT_EQ(items[0]->Import(dir.Path("missing.dat")), 0);
}

// Collects what is written, or with fail set refuses the write and keeps nothing, standing in for
// a file that cannot be written.
class MemoryFile final : public IOutputFile {
 public:
  bool Write(const std::uint8_t* data, std::size_t length) override {
    if (fail) return false;
    bytes.insert(bytes.end(), data, data + length);
    return true;
  }
  std::vector<std::uint8_t> bytes;
  bool fail = false;
};

TEST_F(ItemTest, OnlyTheAutoOffItemWritesToACommandFile) {
  autoOff.SelectText(u"1 hour");
  auto items = page.GetItems();
  MemoryFile file;
  EXPECT_EQ(items[0]->WriteCommand(file), 1);
  // Calibration reports success without writing, which is why it also succeeds below when the file
  // refuses every write.
  EXPECT_EQ(items[1]->WriteCommand(file), 1);
  EXPECT_EQ(Hex(file.bytes), "1B 69 55 41 00 06");
  EXPECT_EQ(items[1]->GetApplyCmdSize(), 6);
  file.fail = true;
  EXPECT_EQ(items[0]->WriteCommand(file), 0);
  EXPECT_EQ(items[1]->WriteCommand(file), 1);
}

TEST_F(ItemTest, DumpWritesTheDiagnosticText) {
  autoOff.SelectText(u"2 hours");
  auto items = page.GetItems();
  MemoryFile file;
  ASSERT_EQ(items[0]->Dump(file), 1);
  // Bytes are dumped in hex without leading zeros, so 00 and 0C appear as "0" and "C". SelectParam
  // is the value for 2 hours, 2 times 6, and CurrentParam is still 0 because nothing was read from
  // a printer.
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()),
            "ItemName:AutoOff===========\nApplyCmd:1B 69 55 41 0 C \nSize:6\nGetCmd:1B 69 55 41 1 \nSize:5\n"
            "SelectedString:2 hours\nSelectParam:12\nCurrentParam:0\nSetCurSel:0\n");
}

}  // namespace
}  // namespace qx::devset::test
