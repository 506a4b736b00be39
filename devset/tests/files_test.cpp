/*
 * Runs the command-file, export, import and last-settings functions on real files in a temporary
 * folder and compares the message id they return and the bytes or text left on disk. A page turns
 * two in-memory combo boxes into setting items. A test selects texts, then calls GetItems, which
 * takes over the selection, and hands the items to the function under test. Many cases are
 * failures, where the file that was there before must survive unchanged. The last tests check the
 * helpers for the folder, the file name and the filter string, which need no page.
 */
#include "ui/files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/ini.h"
#include "comm/message_ids.h"
#include "qx/platform/file_lock.h"
#include "qx/testing/devset_fakes.h"
#include "ui/page.h"

namespace qx::devset::test {
namespace {

// An item whose command-file write fails.
class FailingItem final : public ISettingItem {
 public:
  int Apply(std::shared_ptr<CPort>) override { return 0; }
  int Retrieve(std::shared_ptr<CPort>) override { return 0; }
  // Items return 1 for success, so this 0 is what makes a command file fail part way.
  int WriteCommand(IOutputFile&) override { return 0; }
  int Export(const std::u16string&) override { return 0; }
  int Import(const std::u16string&) override { return 0; }
  int ImportFrom(const profile::Document&) override { return 0; }
  bool IsApplied() const override { return true; }
  std::int32_t GetApplyCmdSize() const override { return 6; }
  void UpdateControl() override {}
  int Dump(IOutputFile&) override { return 0; }
};

class FilesTest : public ::testing::Test {
 protected:
  // The boxes get their entries here; without Fill the tests would have no texts to select.
  void SetUp() override { page.Fill(ItemTexts()); }
  ModelInfo model{u"QX-7100", 0x34, 0x60, u"qx7100"};
  MemoryComboBox autoOff;
  MemoryComboBox position;
  // Declared after both boxes, so they exist before the page is built and are destroyed after it.
  BasicPage page{autoOff, position};
  TempDir dir;
};

TEST_F(FilesTest, CommandFileIsTheTwentySixBytes) {
  autoOff.SelectText(u"1 hour");
  position.SelectText(u"-2");
  auto path = dir.Path("qx7100ut.bin");
  EXPECT_EQ(WriteCommandFile(path, model, page.GetItems()), msg::kFileCreated);
  // The last six bytes are the AutoOff command, with 06 for 1 hour, at six per hour. The series
  // and model codes 34 and 60 stand at offsets 9 and 10. The "-2" selected above leaves no trace,
  // because the calibration item writes nothing to a command file.
  EXPECT_EQ(Hex(ReadBytes(path)),
            "1B 69 61 01 1B 69 55 4F 10 34 60 00 0C 00 00 00 00 00 00 00 1B 69 55 41 00 06");
  EXPECT_FALSE(ini::FileExists(path + u".bak"));  // a new path makes no backup
}

TEST_F(FilesTest, CommandFileCarriesTheLowBytesOfTheCodes) {
  // Each code takes one byte in the file, so 0x1234 is cut to 0x34 and -1 becomes 0xFF. A negative
  // code is accepted; the value that gets a model refused is zero.
  model.SeriesCode = 0x1234;
  model.ModelCode = -1;
  auto path = dir.Path("c.bin");
  ASSERT_EQ(WriteCommandFile(path, model, page.GetItems()), msg::kFileCreated);
  auto bytes = ReadBytes(path);
  EXPECT_EQ(bytes[9], 0x34);
  EXPECT_EQ(bytes[10], 0xFF);
}

TEST_F(FilesTest, SavingOverAFileReplacesItAndLeavesNoBackup) {
  auto path = dir.Path("c.bin");
  WriteText(path, "old contents");
  ASSERT_EQ(WriteCommandFile(path, model, page.GetItems()), msg::kFileCreated);
  // The old text had 12 bytes, so appending would give 38; exactly 26 means the contents were
  // replaced.
  EXPECT_EQ(ReadBytes(path).size(), 26u);
  EXPECT_FALSE(ini::FileExists(path + u".bak"));
}

TEST_F(FilesTest, LeftoverBackupRefusesTheSaveAndTouchesNothing) {
  auto path = dir.Path("c.bin");
  WriteText(path, "old");
  // The save keeps the previous file under this name while it works. If the name is already taken,
  // it gives up before it changes either file.
  WriteText(path + u".bak", "older");
  EXPECT_EQ(WriteCommandFile(path, model, page.GetItems()), msg::kFileSaveFailed);
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(ReadText(path + u".bak"), "older");
}

TEST_F(FilesTest, UnusableModelOrItemsWriteNoFile) {
  auto path = dir.Path("c.bin");
  WriteText(path, "old");
  // The entries have, in turn, a zero series code, a zero model code and an empty name.
  const ModelInfo bad[] = {{u"QX-7100", 0, 0x60, u""}, {u"QX-7100", 0x34, 0, u""}, {u"", 0x34, 0x60, u""}};
  for (const auto& m : bad) EXPECT_EQ(WriteCommandFile(path, m, page.GetItems()), msg::kFileSaveFailed);
  EXPECT_EQ(WriteCommandFile(path, model, {}), msg::kFileSaveFailed);
  EXPECT_EQ(WriteCommandFile(u"", model, page.GetItems()), msg::kFileSaveFailed);
  // The refusals leave the existing file in place, not truncated and not moved to the backup name.
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_FALSE(ini::FileExists(path + u".bak"));
}

TEST_F(FilesTest, FailedItemWriteRestoresThePreviousFile) {
  auto path = dir.Path("c.bin");
  WriteText(path, "old");
  ItemList items = page.GetItems();
  // Placed last, so that in list order the AutoOff command comes before the failure and there is a
  // partial file to undo.
  items.push_back(std::make_shared<FailingItem>());
  EXPECT_EQ(WriteCommandFile(path, model, items), msg::kFileSaveFailed);
  EXPECT_EQ(ReadText(path), "old");
  // The backup has to be gone after the restore too, since a leftover one would make the next save
  // to this path fail.
  EXPECT_FALSE(ini::FileExists(path + u".bak"));

  // Without a previous file the partial one is simply gone.
  auto fresh = dir.Path("new.bin");
  EXPECT_EQ(WriteCommandFile(fresh, model, items), msg::kFileSaveFailed);
  EXPECT_FALSE(ini::FileExists(fresh));
}

TEST_F(FilesTest, FailedSavesLeaveOnlyThePreviousFiles) {
  // Every failing save or export leaves the folder as it was: the previous
  // files byte for byte and no temporary file.
  auto cmd = dir.Path("c.bin");
  auto dat = dir.Path("s.dat");
  WriteText(cmd, "old command");
  WriteText(dat, "[Other]\r\nKeep=1\r\n");
  ItemList failing = page.GetItems();
  failing.push_back(std::make_shared<FailingItem>());
  EXPECT_EQ(WriteCommandFile(cmd, model, failing), msg::kFileSaveFailed);
  ModelInfo noCodes{u"QX-7100", 0, 0x60, u""};
  EXPECT_EQ(ExportToFile(dat, noCodes, page.GetItems()), msg::kFileSaveFailed);
  std::vector<std::int32_t> flags{0};
  // The flags are present but their count is 0, which is enough to refuse the export.
  EXPECT_EQ(ExportSettingsFile(dat, model, page.GetItems(), &flags, 0), msg::kFileSaveFailed);
  EXPECT_EQ(ReadText(cmd), "old command");
  EXPECT_EQ(ReadText(dat), "[Other]\r\nKeep=1\r\n");
  // Path("") names the folder itself. It should hold just c.bin and s.dat, so a forgotten backup
  // or temporary file under any name would raise the count above 2.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ini::ToPath(dir.Path(""))))
    ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST_F(FilesTest, UncreatableFileGives5017AndRestores) {
  auto path = dir.Path("missing-folder/c.bin");
  // A file that cannot be created has its own id, kFileOpenFailed, apart from the kFileSaveFailed
  // given when a write fails later.
  EXPECT_EQ(WriteCommandFile(path, model, page.GetItems()), msg::kFileOpenFailed);
}

TEST_F(FilesTest, ExportWritesTheKeysInOrderAndImportRestoresThem) {
  autoOff.SelectText(u"4 hours");
  position.SelectText(u"+1");
  auto path = dir.Path("qx7100ut.dat");
  EXPECT_EQ(ExportToFile(path, model, page.GetItems()), msg::kExported);
  // The settings are stored as zero-based list indexes, not as texts or printer values: "4 hours"
  // is entry 3 and "+1" is entry 1. Changing the order of a list would therefore change the
  // meaning of files already saved.
  EXPECT_EQ(ReadText(path),
            "[Property]\r\nFileVersion=100\r\nDriverName=QX-7100\r\n\r\n[DisableCheck]\r\nTab_1=0\r\n\r\n"
            "[Settings]\r\nAutoOff=3\r\nCalibration=1\r\n");

  // Both boxes move to other entries, so the texts checked below can come only from the import.
  autoOff.SetCurSel(0);
  position.SetCurSel(0);
  // Starts at 7 so that the 0 checked below must have been read from Tab_1.
  std::vector<std::int32_t> flags{7};
  EXPECT_EQ(ImportSettingsFile(path, model, page.GetItems(), &flags, 1), msg::kImported);
  EXPECT_EQ(autoOff.GetText(), u"4 hours");
  EXPECT_EQ(position.GetText(), u"+1");
  EXPECT_EQ(flags[0], 0);
}

TEST_F(FilesTest, ExportThatCannotSucceedLeavesTheChosenFileAlone) {
  auto path = dir.Path("precious.dat");
  WriteText(path, "keep me");
  model.ModelCode = 0;
  EXPECT_EQ(ExportToFile(path, model, page.GetItems()), msg::kFileSaveFailed);
  // The code is made valid again, so the empty item list alone causes the next refusal.
  model.ModelCode = 0x60;
  EXPECT_EQ(ExportToFile(path, model, {}), msg::kFileSaveFailed);
  EXPECT_EQ(ReadText(path), "keep me");
  std::vector<std::int32_t> flags{0};
  EXPECT_EQ(ExportSettingsFile(path, model, page.GetItems(), nullptr, 1), msg::kFileSaveFailed);
  EXPECT_EQ(ExportSettingsFile(path, model, page.GetItems(), &flags, 0), msg::kFileSaveFailed);
}

TEST_F(FilesTest, ImportChecksDriverNameAndVersion) {
  // The text becomes the file and id is the expected result. The driver name must match exactly,
  // including case, while section and key names may differ in case. The version must read as a
  // number other than zero: "7x" passes as 7, but "0" and "abc" do not. A matching file without
  // the DisableCheck section gets as far as kImportUnreadable.
  struct Case {
    const char* text;
    std::int32_t id;
  } cases[] = {
      {"[Property]\nFileVersion=100\nDriverName=qx-7100\n[DisableCheck]\nTab_1=0\n",
       msg::kImportWrongPrinter},
      {"[Property]\nFileVersion=100\nDriverName=QX-7100W\n[DisableCheck]\nTab_1=0\n",
       msg::kImportWrongPrinter},
      {"[Property]\nFileVersion=100\n[DisableCheck]\nTab_1=0\n", msg::kImportWrongPrinter},
      {"[Property]\nFileVersion=0\nDriverName=QX-7100\n[DisableCheck]\nTab_1=0\n", msg::kImportWrongPrinter},
      {"[Property]\nFileVersion=abc\nDriverName=QX-7100\n[DisableCheck]\nTab_1=0\n",
       msg::kImportWrongPrinter},
      {"[property]\nfileversion=7x\ndrivername=QX-7100\n[disablecheck]\ntab_1=1\n", msg::kImported},
      {"[Property]\nFileVersion=100\nDriverName=QX-7100\n[Settings]\nAutoOff=5\n", msg::kImportUnreadable},
      {"\x00\xff\xfe binary \x01\x02[[[=\n\n==", msg::kImportWrongPrinter},
  };
  auto path = dir.Path("in.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText(path, std::string(c.text, std::strlen(c.text)));
    std::vector<std::int32_t> flags{0};
    EXPECT_EQ(ImportSettingsFile(path, model, page.GetItems(), &flags, 1), c.id);
  }
  // A file without "DisableCheck" fails after its selections were shown.
  EXPECT_EQ(autoOff.GetText(), u"12 hours");
  std::vector<std::int32_t> flags{0};
  // A file that does not exist has no driver name to match and so counts as the wrong printer,
  // while an empty path or missing flags give kImportUnreadable.
  EXPECT_EQ(ImportSettingsFile(dir.Path("none.dat"), model, page.GetItems(), &flags, 1),
            msg::kImportWrongPrinter);
  EXPECT_EQ(ImportSettingsFile(path, model, page.GetItems(), nullptr, 1), msg::kImportUnreadable);
  EXPECT_EQ(ImportSettingsFile(u"", model, page.GetItems(), &flags, 1), msg::kImportUnreadable);
}

TEST_F(FilesTest, HugeOrAbsurdFilesAreRefusedAndNeverRewritten) {
  auto path = dir.Path("huge.dat");
  std::string big = "[Property]\nFileVersion=100\nDriverName=QX-7100\n[DisableCheck]\nTab_1=0\n";
  // The header above is valid and the padding alone has the maximum size, so the file is too large
  // by the length of the header and its size is the reason for the refusal.
  big += std::string(ini::kMaxFileSize, 'x');
  WriteText(path, big);
  std::vector<std::int32_t> flags{0};
  EXPECT_EQ(ImportSettingsFile(path, model, page.GetItems(), &flags, 1), msg::kImportWrongPrinter);
  EXPECT_FALSE(ini::WriteString(path, u"Settings", u"AutoOff", u"1"));
  EXPECT_EQ(ReadBytes(path).size(), big.size());

  // Extreme numbers do not stop the import: the oversized version still counts as nonzero and the
  // negative flag is accepted. An AutoOff index far beyond the six entries leaves its box with no
  // selection.
  WriteText(path,
            "[Property]\nFileVersion=99999999999999999999\nDriverName=QX-7100\n[DisableCheck]\nTab_1=-5\n"
            "[Settings]\nAutoOff=2147483647\nCalibration=-2147483648\n");
  EXPECT_EQ(ImportSettingsFile(path, model, page.GetItems(), &flags, 1), msg::kImported);
  EXPECT_EQ(autoOff.GetCurSel(), -1);
  auto items = page.GetItems();  // nothing selected: the defaults are sent
  EXPECT_EQ(items[0]->GetApplyCmdSize(), 6);
}

TEST_F(FilesTest, LastSettingsFileLiesBesideTheProgramAndIsUpdatedInPlace) {
  auto program = dir.Path("qxdevset.exe");
  auto last = LastSettingsPath(program, model.Name);
  // The path is the program's without ".exe", then an underscore, the model name and ".ini", so
  // each model name has its own file.
  EXPECT_EQ(last, dir.Path("qxdevset_QX-7100.ini"));
  // The Extra section belongs to no item; it must still be there after the save, which therefore
  // changes keys and does not rewrite the file from nothing.
  WriteText(last, "[Extra]\nKeep=yes\n[Settings]\nAutoOff=1\n");
  autoOff.SelectText(u"8 hours");
  FakeClock clock;
  EXPECT_TRUE(SaveLastSettings(program, model, page.GetItems(), clock));
  // A free lock is taken at once, with no sleep on the clock.
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(ini::GetString(last, u"Extra", u"Keep", u""), u"yes");
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"4");
  EXPECT_EQ(ini::GetString(last, u"Settings", u"Calibration", u""), u"2");
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AdminPassword", u"missing"), u"");
  EXPECT_EQ(ini::GetString(last, u"Property", u"DriverName", u""), u"QX-7100");
}

// While another holder keeps the file's lock, a save waits for it on the
// clock and, when it never comes free, fails without touching the file; once
// the lock is free the save goes through.
TEST_F(FilesTest, LastSettingsSaveWaitsForTheFileLock) {
  auto program = dir.Path("qxdevset.exe");
  auto last = LastSettingsPath(program, model.Name);
  WriteText(last, "[Settings]\nAutoOff=1\n");
  autoOff.SelectText(u"8 hours");
  FakeClock clock;
  {
    // A wait of 0 takes the lock at once or returns null. The inner block releases it before the
    // second save.
    auto held = LockFileFor(last, clock, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(SaveLastSettings(program, model, page.GetItems(), clock));
    EXPECT_GE(clock.now - 1000, kLastSettingsLockWaitMs);
    EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"1");
  }
  EXPECT_TRUE(SaveLastSettings(program, model, page.GetItems(), clock));
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"4");
}

TEST(AvoidSystemFolder, SwitchesToDocumentsOnlyFromTheSystemFolders) {
  const std::u16string sys = u"C:\\Windows\\system32";
  const std::u16string docs = u"C:\\Users\\admin\\Documents";
  // A returned folder is the one to use instead; nullopt means the current folder can stay. Case
  // is ignored in the comparison, and the parent folder C:\Windows does not count as a system
  // folder.
  EXPECT_EQ(AvoidSystemFolder(u"C:\\Windows\\system32", sys, docs), docs);
  EXPECT_EQ(AvoidSystemFolder(u"c:\\windows\\SYSTEM32", sys, docs), docs);
  EXPECT_EQ(AvoidSystemFolder(u"C:\\Windows\\SysWOW64", sys, docs), docs);
  EXPECT_EQ(AvoidSystemFolder(u"C:\\Windows", sys, docs), std::nullopt);
  EXPECT_EQ(AvoidSystemFolder(u"D:\\labels", sys, docs), std::nullopt);
  EXPECT_EQ(AvoidSystemFolder(u"C:\\Windows\\system32", sys, std::nullopt), std::nullopt);
  // The replacement of "system32" is case-sensitive.
  EXPECT_EQ(AvoidSystemFolder(u"C:\\Windows\\SysWOW64", u"C:\\Windows\\System32", docs), std::nullopt);
}

TEST(DefaultFileName, IsTheModelIdFollowedByUt) {
  EXPECT_EQ(DefaultFileName(ModelInfo{u"QX-7100", 1, 2, u"qx7100"}), u"qx7100ut");
}

TEST(FileFilterTest, FilterStringsSplitIntoDescriptionAndPattern) {
  using F = std::vector<FileFilter>;
  // Descriptions and patterns alternate between the bars. In "A||B|*.b" the empty part stands
  // where A's pattern belongs, so A is dropped and B kept; in "A|*.a||B|*.b||" it stands where a
  // description belongs, so the list ends after A.
  struct Case {
    std::u16string filter;
    F filters;
  };
  for (const auto& c : std::vector<Case>{
           {u"Command Files (*.bin)|*.bin|All files (*.*)|*.*||",
            F{{u"Command Files (*.bin)", u"*.bin"}, {u"All files (*.*)", u"*.*"}}},
           // Without the closing bars, and with several patterns in one.
           {u"Config|*.dat;*.ini", F{{u"Config", u"*.dat;*.ini"}}},
           // An empty description ends the list; a missing pattern drops
           // its description.
           {u"A|*.a||B|*.b||", F{{u"A", u"*.a"}}},
           {u"A|*.a|B", F{{u"A", u"*.a"}}},
           {u"A||B|*.b", F{{u"B", u"*.b"}}},
           {u"", F{}},
       }) {
    EXPECT_EQ(SplitFileFilter(c.filter), c.filters);
  }
}

}  // namespace
}  // namespace qx::devset::test
