/*
 * Drives the start-up load and the button handlers through a Session whose host, message view and
 * progress runner are fakes. A handler collects the page's items, runs its work through the runner
 * or directly, and shows the result in the view; the tests then compare the returned id, the
 * recorded messages and the fake printer's state. Successful applies and file saves also write the
 * model's last-settings file, which the start-up load falls back on when the printer cannot be
 * read. Files live in a temporary folder, so the tests do not share them.
 */
#include "ui/operations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/ini.h"
#include "comm/message_ids.h"
#include "qx/platform/file_lock.h"
#include "qx/testing/devset_fakes.h"
#include "ui/files.h"
#include "ui/page.h"

namespace qx::devset::test {
namespace {

// Records the text and icon of each message and answers at once. The preset answer applies to
// OK/Cancel questions; other messages get Ok, so a test can cancel a confirmation without
// affecting plain messages.
class RecordingView final : public IMessageView {
 public:
  MessageAnswer Show(const std::u16string& text, MessageIcon icon, MessageButtons buttons) override {
    shown.push_back({text, icon});
    return buttons == MessageButtons::OkCancel ? answer : MessageAnswer::Ok;
  }
  std::vector<std::pair<std::u16string, MessageIcon>> shown;
  MessageAnswer answer = MessageAnswer::Ok;
};

// Runs the procedure on the calling thread, so its result and effects are complete when Run
// returns. The text and parent flag are recorded first, and a null procedure gives 0.
class DirectRunner final : public IProgressRunner {
 public:
  std::int32_t Run(std::shared_ptr<IProgressProcedure> procedure, const std::u16string& text,
                   bool withParent) override {
    texts.push_back(text);
    parents.push_back(withParent);
    return procedure ? procedure->Execute() : 0;
  }
  std::vector<std::u16string> texts;
  std::vector<bool> parents;
};

class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint32_t id : {5004u, 5005u, 5006u, 5007u, 5011u, 5031u, 6002u, 6008u, 7006u, 7007u, 7008u}) {
      strings.Set(id, u"Text " + DecimalId(id));
    }
    // These are the texts of the box entries, set to their own ids: 1010 and 1016 to 1020 for
    // AutoOff, 1044 to 1048 for the position. Selecting "1017" thus means entry 2, 2 hours.
    for (std::uint32_t id : {1010u, 1016u, 1017u, 1018u, 1019u, 1020u, 1044u, 1045u, 1046u, 1047u, 1048u}) {
      strings.Set(id, DecimalId(id));
    }
    // The texts have to be in the table before this call, or the boxes would be filled with empty
    // entries.
    page.Fill(strings);
    host.AddPrinter();
    s.Models = {ModelInfo{u"QX-7100", 0x34, 0x60, u"qx7100"}};
    s.PrinterName = u"P1";
    // The last-settings path is built from this one, so that file also lands in the temporary
    // folder.
    s.ModulePath = dir.Path("qxdevset.exe");
    s.SettingsFile = dir.Path("qxdevset.ini");
    // The session points at members of the fixture. It is declared after them and so is destroyed
    // first.
    s.Strings = &strings;
    s.Host = &host;
    s.View = &view;
    s.Runner = &runner;
    // Items are collected anew on each call, so a handler works with the selection at that moment.
    s.CollectItems = [this] { return page.GetItems(); };
  }
  static std::u16string DecimalId(std::uint32_t id) {
    // Decimal digits are plain ASCII, so widening them one by one gives valid UTF-16.
    std::string d = std::to_string(id);
    return std::u16string(d.begin(), d.end());
  }
  std::u16string T(std::uint32_t id) { return strings.Load(id); }

  TempDir dir;
  StringTable strings;
  FakeHost host;
  RecordingView view;
  DirectRunner runner;
  MemoryComboBox autoOff;
  MemoryComboBox position;
  BasicPage page{autoOff, position};
  Session s;
};

TEST_F(OperationsTest, StartupReadsThePrinterSilently) {
  // 6 is the value of 1 hour, whose entry has the text "1016".
  host.printer.autoOff = 6;
  auto r = LoadSettingsAtStartup(s);
  EXPECT_EQ(r.Retrieved, msg::kCurrentOk);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(autoOff.GetText(), u"1016");
  EXPECT_EQ(runner.texts, std::vector<std::u16string>{T(7007)});
}

TEST_F(OperationsTest, StartupMessagesTellWhatHappened) {
  auto last = LastSettingsPath(s.ModulePath, u"QX-7100");
  // Each setup changes a freshly reset state. The first message joins the reason the printer was
  // not read with either 5005, when a last-settings file exists, or 5007, when there is none. A
  // second message follows if that file turns out to be unreadable.
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::u16string message;
    std::u16string second;
  } cases[] = {
      {"off, no file", [&] { host.printer.on = false; }, T(5004) + u"\n" + T(5007), u""},
      {"not USB", [&] { host.printers[0].portName = u"LPT1:"; }, T(5011) + u"\n" + T(5007), u""},
      {"storage mode",
       [&] {
         host.printer.on = false;
         // A removable drive carrying the model's name adds text 5031 after a blank line.
         host.drives[u'E'] = {DriveType::Removable, u"QX-7100"};
       },
       T(5004) + u"\n" + T(5007) + u"\n\n" + T(5031), u""},
      {"off, last file",
       [&] {
         host.printer.on = false;
         WriteText(last,
                   "[Property]\nFileVersion=100\nDriverName=QX-7100\n[DisableCheck]\nTab_1=0\n"
                   "[Settings]\nAutoOff=2\n");
       },
       T(5004) + u"\n" + T(5005), u""},
      {"off, unreadable last file",
       [&] {
         host.printer.on = false;
         // Without a DisableCheck section the import fails, but only after AutoOff=4 has been
         // taken over.
         WriteText(last, "[Property]\nFileVersion=100\nDriverName=QX-7100\n[Settings]\nAutoOff=4\n");
       },
       T(5004) + u"\n" + T(5005), T(5006) + u"\n" + T(5007)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one host, one view and one last-settings file, so all are reset here before
    // the next setup; a leftover file would turn 5007 into 5005.
    host.printer = PrinterState{};
    host.printers[0].portName = u"USB001";
    host.drives.clear();
    std::filesystem::remove(ini::ToPath(last));
    view.shown.clear();
    c.setup();
    auto r = LoadSettingsAtStartup(s);
    ASSERT_FALSE(view.shown.empty());
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(view.shown[0].first, c.message);
    EXPECT_EQ(view.shown[0].second, MessageIcon::Exclamation);
    EXPECT_EQ(r.SecondMessage, c.second);
    EXPECT_EQ(view.shown.size(), c.second.empty() ? 1u : 2u);
  }
  // The selections of the rejected file were still taken over.
  EXPECT_EQ(autoOff.GetText(), u"1019");
}

TEST_F(OperationsTest, NoDisplayStartupErrorImportsSilently) {
  // This switch in the settings file suppresses the start-up messages, even though the printer is
  // off and the import fails. The result still carries the import's id, and entry 3, "1018", is
  // still selected.
  WriteText(s.SettingsFile, "[Property]\nNoDisplayStartupError=1\n");
  WriteText(LastSettingsPath(s.ModulePath, u"QX-7100"),
            "[Property]\nFileVersion=100\nDriverName=QX-7100\n[Settings]\nAutoOff=3\n");
  host.printer.on = false;
  auto r = LoadSettingsAtStartup(s);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(r.Imported, msg::kImportUnreadable);
  EXPECT_EQ(autoOff.GetText(), u"1018");
}

TEST_F(OperationsTest, SuccessfulApplyRemembersTheSelectionsFailedOneDoesNot) {
  auto last = LastSettingsPath(s.ModulePath, u"QX-7100");
  autoOff.SelectText(u"1017");
  host.printer.on = false;
  EXPECT_EQ(OnApply(s), msg::kApplyFailed);
  // Selections the printer did not accept must not be remembered, or the next start would offer
  // them as the last settings.
  EXPECT_FALSE(ini::FileExists(last));
  EXPECT_EQ(view.shown.back().second, MessageIcon::Error);

  host.printer.on = true;
  EXPECT_EQ(OnApply(s), msg::kApplyOk);
  EXPECT_EQ(view.shown.back().second, MessageIcon::Information);
  // "1017" is entry 2, and the index is what gets stored.
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"2");
  EXPECT_EQ(runner.texts.back(), T(7006));

  // After a restart with the printer off, the page shows them again.
  MemoryComboBox a2, p2;
  // A new page starts with the default entry, so "1017" can reach it only from the saved file.
  BasicPage page2(a2, p2);
  page2.Fill(strings);
  s.CollectItems = [&] { return page2.GetItems(); };
  host.printer.on = false;
  auto r = LoadSettingsAtStartup(s);
  EXPECT_EQ(r.Imported, msg::kImported);
  EXPECT_EQ(a2.GetText(), u"1017");
  EXPECT_EQ(r.Message, T(5004) + u"\n" + T(5005));
}

// A worker saving the model's last settings for another printer holds the
// file's lock while it replaces the file: the start-up read waits for it
// (up to the lock's limit, on the clock) and then reads anyway.
TEST_F(OperationsTest, StartupReadsTheLastSettingsFileUnderItsLock) {
  auto last = LastSettingsPath(s.ModulePath, u"QX-7100");
  WriteText(last,
            "[Property]\nFileVersion=100\nDriverName=QX-7100\n[DisableCheck]\nTab_1=0\n"
            "[Settings]\nAutoOff=2\n");
  host.printer.on = false;
  // Counts the sleeps that have exactly the length of a lock poll, since other waits may use the
  // same clock.
  auto lockPolls = [&] {
    return std::count(host.clock.sleeps.begin(), host.clock.sleeps.end(), kFileLockPollMs);
  };
  // The first run, with the lock free, gives the number of such sleeps that have nothing to do
  // with the lock; it is subtracted below.
  auto r = LoadSettingsAtStartup(s);
  EXPECT_EQ(r.Imported, msg::kImported);
  const auto freePolls = lockPolls();
  host.clock.sleeps.clear();
  {
    // Uses the system clock with no wait, so taking the lock adds no sleep to the host's clock.
    auto holder = LockFileFor(last, SystemClock(), 0);
    ASSERT_TRUE(holder);
    r = LoadSettingsAtStartup(s);
  }
  EXPECT_EQ(r.Imported, msg::kImported);
  // The full wait is used up, one poll at a time, and the import still succeeds: a busy lock
  // delays the start-up read but does not prevent it.
  EXPECT_EQ(lockPolls() - freePolls, kLastSettingsLockWaitMs / kFileLockPollMs);
  EXPECT_EQ(autoOff.GetText(), u"1017");
}

TEST_F(OperationsTest, CancelledConfirmationSendsNothing) {
  view.answer = MessageAnswer::Cancel;
  EXPECT_EQ(OnFactoryReset(s), 0);
  EXPECT_EQ(OnPrintPrinterInfo(s), 0);
  // No device call at all may happen before the user has confirmed.
  EXPECT_EQ(host.io.calls, 0);
  EXPECT_EQ(view.shown[0].first, T(6002));
  EXPECT_EQ(view.shown[1].first, T(6008));

  view.answer = MessageAnswer::Ok;
  EXPECT_EQ(OnFactoryReset(s), msg::kResetOk);
  EXPECT_EQ(OnPrintPrinterInfo(s), msg::kCommandSent);
  // Exactly one reset: the cancelled attempt must not be carried out later.
  EXPECT_EQ(host.printer.resets, 1);
  EXPECT_EQ(host.printer.printInfos, 1);
}

TEST_F(OperationsTest, EmptyPageIsRefusedWith5023) {
  s.CollectItems = [] { return ItemList{}; };
  EXPECT_EQ(RetrieveCurrentSettings(s), msg::kNoPages);
  EXPECT_EQ(OnApply(s), msg::kNoPages);
  // With no items the work is refused before the port is touched.
  EXPECT_EQ(host.io.calls, 0);
}

TEST_F(OperationsTest, HandlersShowTheirResultWithItsIconAndProgress) {
  // Each handler, with the printer answering and switched off: the id, the
  // icon of its message, and the progress text and parent (none for print
  // information, which runs without the progress dialog).
  struct Case {
    const char* name;
    std::function<std::int32_t(Session&)> handler;
    bool printerOn;
    std::int32_t id;
    MessageIcon icon;
    std::optional<std::uint32_t> progressText;
    bool withParent;
  };
  // Both reset failures and print-information failures give kSendFailed, while reading and
  // applying have failure ids of their own.
  const std::vector<Case> cases{
      {"current", OnCurrentSettings, true, msg::kCurrentOk, MessageIcon::Information, 7007, false},
      {"current off", OnCurrentSettings, false, msg::kCurrentFailed, MessageIcon::Error, 7007, false},
      {"apply", OnApply, true, msg::kApplyOk, MessageIcon::Information, 7006, true},
      {"apply off", OnApply, false, msg::kApplyFailed, MessageIcon::Error, 7006, true},
      {"reset", OnFactoryReset, true, msg::kResetOk, MessageIcon::Information, 7008, true},
      {"reset off", OnFactoryReset, false, msg::kSendFailed, MessageIcon::Error, 7008, true},
      {"print info", OnPrintPrinterInfo, true, msg::kCommandSent, MessageIcon::Information, std::nullopt,
       false},
      {"print info off", OnPrintPrinterInfo, false, msg::kSendFailed, MessageIcon::Error, std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp has no text for these ids; a distinct one lets the check below tell which result was
    // shown.
    strings.Set(static_cast<std::uint32_t>(c.id), u"Result " + DecimalId(static_cast<std::uint32_t>(c.id)));
    host.printer = PrinterState{};
    host.printer.on = c.printerOn;
    view.shown.clear();
    runner.texts.clear();
    runner.parents.clear();
    EXPECT_EQ(c.handler(s), c.id);
    ASSERT_FALSE(view.shown.empty());
    // Looks at the last message because a reset or print information asks for confirmation first.
    // The view's default answer Ok lets that question pass.
    EXPECT_EQ(view.shown.back(), std::make_pair(T(static_cast<std::uint32_t>(c.id)), c.icon));
    if (c.progressText) {
      EXPECT_EQ(runner.texts, std::vector<std::u16string>{T(*c.progressText)});
      EXPECT_EQ(runner.parents, std::vector<bool>{c.withParent});
    } else {
      EXPECT_TRUE(runner.texts.empty());
    }
  }
}

// Answers each question with the same path, or with nullopt as if the user had cancelled, and
// keeps the extension and suggested name it was asked with.
class FixedPath final : public IFileDialog {
 public:
  explicit FixedPath(std::optional<std::u16string> p) : path(std::move(p)) {}
  std::optional<std::u16string> AskSave(const std::u16string& ext, const std::u16string& name,
                                        const std::u16string&) override {
    asked = ext + u"|" + name;
    return path;
  }
  std::optional<std::u16string> AskOpen(const std::u16string& ext, const std::u16string&) override {
    asked = ext;
    return path;
  }
  std::optional<std::u16string> path;
  std::u16string asked;
};

TEST_F(OperationsTest, FileCommandsSaveSilentlyAndRememberTheSelections) {
  auto last = LastSettingsPath(s.ModulePath, u"QX-7100");
  FixedPath bin(dir.Path("out.bin"));
  autoOff.SelectText(u"1019");
  EXPECT_EQ(OnSaveCommandFile(s, bin), msg::kFileCreated);
  EXPECT_EQ(bin.asked, u"bin|qx7100ut");
  // Saving a command file also updates the last settings, here with entry 4 for "1019".
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"4");

  FixedPath dat(dir.Path("out.dat"));
  autoOff.SelectText(u"1020");
  EXPECT_EQ(OnExport(s, dat), msg::kExported);
  EXPECT_EQ(dat.asked, u"dat|qx7100ut");
  EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"5");

  // Another entry is selected first, so that "1020" below must come from the exported file.
  autoOff.SelectText(u"1010");
  EXPECT_EQ(OnImport(s, dat), msg::kImported);
  EXPECT_EQ(autoOff.GetText(), u"1020");
  // Successful file commands show no message; their result is visible only in the returned id.
  EXPECT_TRUE(view.shown.empty());

  FixedPath cancelled(std::nullopt);
  // A cancelled dialog gives 0, the same result as a declined confirmation.
  EXPECT_EQ(OnExport(s, cancelled), 0);
  EXPECT_EQ(OnImport(s, cancelled), 0);
}

}  // namespace
}  // namespace qx::devset::test
