/*
 * Runs the start-up sequence against a fake environment and checks which step ends it.
 * FakeStartupEnv writes the steps it is asked for to a log and answers from plain fields; World
 * sets those fields, a settings file and one printer so that a start succeeds. A test then spoils
 * one or more of these, calls Start, and compares the returned StartupEnd and the log. Because the
 * log keeps the order, it also shows which checks come before others.
 */
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "comm/message_ids.h"
#include "qx/testing/devset_fakes.h"

namespace qx::devset::test {
namespace {

// Records every step the start-up takes, in order.
class FakeStartupEnv final : public IStartupEnv {
 public:
  void InitFramework(const std::u16string& key) override { Log("init " + Narrow(key)); }
  std::u16string ModulePath() override { return modulePath; }
  // An empty optional stands for a missing language file. The step is logged in either case,
  // before the answer is given.
  std::optional<std::u16string> LoadLanguageResources(const std::u16string&) override {
    Log("language");
    return languageCode;
  }
  const StringTable& Strings() override { return strings; }
  void SetAppName(const std::u16string& name) override { Log("name " + Narrow(name)); }
  ModelList LoadModelList(const std::u16string&) override {
    Log("models");
    return models;
  }
  std::u16string CommandLine() override { return commandLine; }
  // Gives the prepared answer without looking at the list, so a test decides both the outcome and
  // the printer name.
  SelectOutcome RunSelectDialog(const ModelList&) override {
    Log("select");
    return selection;
  }
  bool DesktopIsRightToLeft() override { return desktopRtl; }
  void ShowStartupMessage(const std::u16string& text, const std::u16string& caption, MessageIcon icon,
                          bool rightToLeft) override {
    Log("message " + Narrow(text) + " | " + Narrow(caption) +
        (icon == MessageIcon::Error ? " | error" : " | ?") + (rightToLeft ? " | rtl" : ""));
  }
  // True means that another copy already holds the name, which is why the field is false for a
  // normal start.
  bool CreateInstanceMutex(const std::u16string& name) override {
    Log("mutex " + Narrow(name));
    return otherCopy;
  }
  bool BringWindowToFront(const std::u16string& title) override {
    Log("front " + Narrow(title));
    return true;
  }
  bool RunMainDialog(const ModelList& m, const std::u16string& printer,
                     const std::u16string& title) override {
    Log("main " + Narrow(printer) + " " + std::to_string(m.size()) + " | " + Narrow(title));
    return mainDialogMade;
  }

  // Turns each 16-bit unit into one char, which keeps the text intact for ASCII only. Expected log
  // entries should therefore stay ASCII.
  static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
  void Log(const std::string& s) { log.push_back(s); }

  std::vector<std::string> log;
  std::u16string modulePath;
  std::optional<std::u16string> languageCode = u"ENU";
  StringTable strings;
  ModelList models{ModelInfo{u"QX-7100", 52, 96, u"qx7100"}};
  // The blanks and the tab are deliberate: the printer is named "P1", so a default start succeeds
  // only if they are trimmed off.
  std::u16string commandLine = u"  P1 \t";
  SelectOutcome selection{SelectOutcome::Ok, u"P1"};
  bool desktopRtl = false;
  bool otherCopy = false;
  bool mainDialogMade = true;
};

// A settings file, a language, one model and the printer "P1" of that model:
// every check passes.
struct World {
  // Each message text repeats its own number, so a log entry such as "message T5002" tells which
  // string was looked up. The settings file is written next to the module path, where the start-up
  // looks for it.
  World() {
    env.modulePath = dir.Path("qxdevset.exe");
    WriteText(dir.Path("qxdevset.ini"), "[Property]\nCompatibleModel=QX-7100\n");
    env.strings.Set(201, u"Device settings");
    env.strings.Set(5001, u"T5001");
    env.strings.Set(5002, u"T5002");
    env.strings.Set(5024, u"T5024");
    host.AddPrinter(u"P1", u"QX-7100");
  }
  StartupEnd Start() { return RunStartup(env, host, state); }

  TempDir dir;
  FakeStartupEnv env;
  FakeHost host;
  StartupState state;
};

// World is a struct of its own so that the table test can build a new one for each case, while the
// other tests inherit one as their fixture.
class StartupTest : public ::testing::Test, protected World {};

TEST_F(StartupTest, AllChecksPassInOrderAndTheMainDialogRuns) {
  EXPECT_EQ(Start(), StartupEnd::MainDialogClosed);
  // The name is set twice: once after the language is loaded and again after the printer checks,
  // just before the mutex.
  EXPECT_EQ(env.log, (std::vector<std::string>{
                         "init Corvell QX-7100 Series DeviceSettings",
                         "language",
                         "name Device settings",
                         "models",
                         "name Device settings",
                         "mutex mutex_QX-7100DeviceSettingTool",
                         "main P1 1 | Device settings",
                     }));
  EXPECT_EQ(state.LanguageCode, u"ENU");
}

// A main dialog that cannot be made (no window can be created) ends the
// start-up as a failure, so the program does not report a normal end.
TEST_F(StartupTest, MainDialogThatCannotBeMadeIsAFailure) {
  env.mainDialogMade = false;
  EXPECT_EQ(Start(), StartupEnd::MainDialogFailed);
  EXPECT_EQ(env.log.back(), "main P1 1 | Device settings");
}

TEST_F(StartupTest, EachFailingCheckShowsItsOneMessageAndEnds) {
  struct Case {
    const char* name;
    // Takes the World as a parameter because the table is built before the World of any case
    // exists.
    std::function<void(World&)> arrange;
    StartupEnd end;
    std::string lastStep;  // the message (or the last step) of the run
  };
  const std::vector<Case> cases{
      {"no settings file", [](World& t) { std::filesystem::remove(t.dir.Root() / "qxdevset.ini"); },
       StartupEnd::NoSettingsFile, "message The settings file cannot be found. | Error | error"},
      {"read-only settings file",
       [](World& t) {
         std::filesystem::permissions(t.dir.Root() / "qxdevset.ini", std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       StartupEnd::ReadOnlySettingsFile, "message The settings file is read-only. | Error | error"},
      {"no language file", [](World& t) { t.env.languageCode.reset(); }, StartupEnd::NoResourceFile,
       "message Resource file is not found. | Error | error"},
      {"no models", [](World& t) { t.env.models.clear(); }, StartupEnd::NoModels,
       "message T5024 | Error | error"},
      {"not administrator", [](World& t) { t.host.admin = false; }, StartupEnd::NotAdministrator,
       "message T5001 | Error | error"},
      {"quoted name", [](World& t) { t.env.commandLine = u"\"P1\""; }, StartupEnd::PrinterNotFound,
       "message T5002 | Error | error"},
      {"name in other case", [](World& t) { t.env.commandLine = u"p1"; }, StartupEnd::PrinterNotFound,
       "message T5002 | Error | error"},
      {"driver not in the model list",
       [](World& t) {
         // The old entry has to go first, or "P1" would still be found with a driver that is in
         // the model list.
         t.host.printers.clear();
         t.host.AddPrinter(u"P1", u"Other");
       },
       StartupEnd::PrinterNotFound, "message T5002 | Error | error"},
      {"selection cancelled",
       [](World& t) {
         // A blank command line leads to the selection dialog. Cancelling it ends the start-up
         // silently, so "select" is the last step and no message is counted.
         t.env.commandLine = u" ";
         t.env.selection = {SelectOutcome::Cancel, {}};
       },
       StartupEnd::SelectionCancelled, "select"},
      {"selection ended otherwise",
       [](World& t) {
         t.env.commandLine = u"";
         // The outcome decides, not the name: "P1" is a valid printer, yet it is not used unless
         // the outcome is Ok.
         t.env.selection = {SelectOutcome::Other, u"P1"};
       },
       StartupEnd::PrinterNotFound, "message T5002 | Error | error"},
      {"another copy runs", [](World& t) { t.env.otherCopy = true; }, StartupEnd::OtherCopyRunning,
       "front Device settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new World for each case keeps one case's removed file or changed printer from reaching the
    // next.
    World t;
    c.arrange(t);
    EXPECT_EQ(t.Start(), c.end);
    // Must stop the test here, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(t.env.log.empty());
    EXPECT_EQ(t.env.log.back(), c.lastStep);
    int messages = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test. The total must
    // be 1 when the expected last step is a message and 0 when it is "select" or "front".
    for (const auto& step : t.env.log) messages += step.rfind("message", 0) == 0 ? 1 : 0;
    EXPECT_EQ(messages, c.lastStep.rfind("message", 0) == 0 ? 1 : 0);
    for (const auto& step : t.env.log) EXPECT_NE(step.rfind("main", 0), 0u) << step;
    // Writable again, so that the folder can be removed.
    std::error_code ignored;
    // The overload with an error code does not throw, which matters for the first case, where the
    // file is gone.
    std::filesystem::permissions(t.dir.Root() / "qxdevset.ini", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
}

TEST_F(StartupTest, SelectionDialogRunsOnlyForAnEmptyCommandLine) {
  env.commandLine = u" \t ";
  env.selection = {SelectOutcome::Ok, u"P1"};
  EXPECT_EQ(Start(), StartupEnd::MainDialogClosed);
  // Index 4 follows init, language, name and models, so the dialog opens once the model list is
  // loaded.
  EXPECT_EQ(env.log[4], "select");
  EXPECT_EQ(env.log.back(), "main P1 1 | Device settings");
  EXPECT_EQ(PrinterNameFromCommandLine(u"  QX 7100 Office \r\n"), u"QX 7100 Office");
  // Quotes are kept as part of the name, which is why the quoted case in the table above finds no
  // printer.
  EXPECT_EQ(PrinterNameFromCommandLine(u" \"P1\" "), u"\"P1\"");
}

TEST_F(StartupTest, AnotherCopyIsNoticedOnlyAfterEveryCheck) {
  env.otherCopy = true;
  env.commandLine = u"";
  EXPECT_EQ(Start(), StartupEnd::OtherCopyRunning);
  EXPECT_EQ(env.log,
            (std::vector<std::string>{"init Corvell QX-7100 Series DeviceSettings", "language",
                                      "name Device settings", "models", "select", "name Device settings",
                                      "mutex mutex_QX-7100DeviceSettingTool", "front Device settings"}));
}

TEST_F(StartupTest, TitleFallsBackWhenString201IsEmpty) {
  env.strings = StringTable{};
  EXPECT_EQ(Start(), StartupEnd::MainDialogClosed);
  EXPECT_EQ(env.log.back(), "main P1 1 | Device settings");
  env.log.clear();
  // Differs from the fallback text, so this second start proves that string 201 is used when it is
  // present.
  env.strings.Set(201, u"Printer setup");
  Start();
  EXPECT_EQ(env.log[4], "name Printer setup");
  EXPECT_EQ(env.log.back(), "main P1 1 | Printer setup");
}

TEST_F(StartupTest, RightToLeftFollowsTheLanguageCodeOrTheDesktop) {
  // Before a language is chosen only the desktop counts; afterwards only the code.
  struct Case {
    std::u16string code;
    bool desktop;
    bool admin;
    std::string message;
  };
  const std::vector<Case> cases{
      {u"ARE", false, false, "message T5001 | Error | error | rtl"},
      {u"ARE", true, true, "message T5002 | Error | error | rtl"},
      {u"are", true, false, "message T5001 | Error | error"},
      {u"ENU", true, false, "message T5001 | Error | error"},
  };
  for (const auto& c : cases) {
    env.log.clear();
    env.languageCode = c.code;
    env.desktopRtl = c.desktop;
    host.admin = c.admin;
    // Every case must end in a message: without administrator rights it is 5001, and with them an
    // unknown printer name leads to 5002.
    env.commandLine = c.admin ? u"nope" : u"P1";
    Start();
    EXPECT_EQ(env.log.back(), c.message) << FakeStartupEnv::Narrow(c.code);
  }
  env.log.clear();
  // The state still comes from the last run above, which used ENU. The rtl mark shows that this
  // earlier code no longer counts in a new start.
  env.languageCode.reset();
  env.desktopRtl = true;
  Start();
  EXPECT_EQ(env.log.back(), "message Resource file is not found. | Error | error | rtl");
  env.log.clear();
  env.languageCode = u"ENU";
  // The language loads as ENU here, yet the desktop still decides the direction of this message.
  // The host is also still without administrator rights from the last case, so 5024 shows that the
  // model check comes before that one.
  env.models.clear();
  Start();
  EXPECT_EQ(env.log.back(), "message T5024 | Error | error | rtl");
}

}  // namespace
}  // namespace qx::devset::test
