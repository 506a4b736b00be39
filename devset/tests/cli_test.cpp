// The logic of qxdevset-cli that decides what a run works on and how many
// printers run at once: printer sets, per-printer file names, the parallel
// runner and a run over several fake printers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/ini.h"
#include "app/text.h"
#include "cli/args.h"
#include "cli/fleet.h"
#include "cli/job.h"
#include "cli/printers.h"
#include "cli/report.h"
#include "comm/message_ids.h"
#include "qx/platform/file_lock.h"
#include "qx/platform/utf8.h"
#include "qx/testing/devset_fakes.h"
#include "qx/testing/printer_list_host.h"
#include "ui/files.h"

namespace qx::devset::test {
namespace {

using namespace qx::devset::cli;

TEST(CliPrinterSet, RefusesEmptyDuplicateAndBlankNames) {
  std::u16string error;
  EXPECT_FALSE(CheckPrinterSet({}, error));
  EXPECT_EQ(error, u"no printer was named");
  EXPECT_FALSE(CheckPrinterSet({u"A", u"B", u"A"}, error));
  EXPECT_EQ(error, u"the printer A is named more than once");
  EXPECT_FALSE(CheckPrinterSet({u"A", u""}, error));
  // Names differ in letter case: two printers (names are case-sensitive).
  auto set = CheckPrinterSet({u"A", u"a"}, error);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 2u);
}

TEST(CliPrinterSet, SafeFileNames) {
  struct Case {
    std::u16string name;
    bool safe;
  };
  const Case cases[] = {
      {u"QX-7100 Warehouse", true},
      {u"Shop #3 (front)", true},
      {u"Lager \u00c4", true},
      {u"con.x", false},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"a/b", false},
      {u"..\\evil", false},
      {u"c:x", false},
      {u"a*b", false},
      {u"q?", false},
      {u"a\"b", false},
      {u"a<b>", false},
      {u"a|b", false},
      {u"tab\there", false},
      {u"ends.", false},
      {u"ends ", false},
      {u"CON", false},
      {u"nul.dat", false},
      {u"Com1", false},
      {u"LPT9.txt", false},
      {u"COM10", true},
      {u"console", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << Utf16ToUtf8(c.name);
}

TEST(CliPrinterSet, FilePatternGivesEachPrinterItsFile) {
  EXPECT_EQ(ExpandFilePattern(u"out/settings-%p.dat", u"QX A"), u"out/settings-QX A.dat");
  EXPECT_EQ(ExpandFilePattern(u"%p-%p-100%%.bin", u"B"), u"B-B-100%.bin");
  EXPECT_EQ(ExpandFilePattern(u"50%%.dat", u"B"), u"50%%.dat");  // no %p: taken as it stands
  std::u16string error;
  auto files = OutputFiles(u"d/%p.dat", {u"A", u"B"}, error);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<std::u16string>{u"d/A.dat", u"d/B.dat"}));
  EXPECT_EQ(*OutputFiles(u"one.dat", {u"A"}, error), std::vector<std::u16string>{u"one.dat"});
  // Refusals: no %p for many printers, a name that leaves the folder, two
  // files that are one on a system that ignores letter case.
  EXPECT_FALSE(OutputFiles(u"one.dat", {u"A", u"B"}, error));
  EXPECT_NE(error.find(u"%p"), std::u16string::npos);
  EXPECT_FALSE(OutputFiles(u"%p.dat", {u"A", u"../B"}, error));
  EXPECT_EQ(error, u"the printer name ../B cannot be part of a file name");
  EXPECT_FALSE(OutputFiles(u"%p.dat", {u"Front", u"FRONT"}, error));
}

TEST(CliPrinterSet, ReadsOneNameALine) {
  TempDir dir;
  auto list = dir.Path("printers.txt");
  WriteText(list, "\xEF\xBB\xBF  QX-7100 A \r\n\r\nQX-7100 B\n\t\nQX \xC3\x84\n");
  std::u16string error;
  auto names = ReadPrinterList(list, error);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::u16string>{u"QX-7100 A", u"QX-7100 B", u"QX \u00c4"}));
  WriteText(list, "\n  \n");
  EXPECT_EQ(ReadPrinterList(list, error)->size(), 0u);  // CheckPrinterSet refuses the empty set
  EXPECT_FALSE(ReadPrinterList(dir.Path("missing.txt"), error));
  EXPECT_NE(error.find(u"cannot be read"), std::u16string::npos);
  EXPECT_FALSE(ReadPrinterList(dir.Path(""), error));  // the folder itself
}

TEST(CliArgs, PrinterOptionsAndJobs) {
  auto parse = [](std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "qxdevset-cli");
    bool json = false;
    return ParseArgs(static_cast<int>(args.size()), const_cast<char**>(args.data()), error, json);
  };
  std::string error;
  auto o = parse({"apply", "-p", "A", "--printer", "B", "--jobs", "99", "--json"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->printers, (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(o->jobs, kMaxJobs);
  EXPECT_TRUE(o->json && o->ManyPrinters());
  o = parse({"get", "-p", "A"}, error);
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->ManyPrinters());
  EXPECT_EQ(o->jobs, kMaxJobs);
  EXPECT_TRUE(parse({"get", "--printers-from", "f"}, error)->ManyPrinters());
  for (auto bad : {std::vector<const char*>{"get", "--jobs", "0"},
                   {"get", "--jobs", "x"},
                   {"get", "--jobs"},
                   {"get", "--all", "-p", "A"},
                   {"get", "--printers-from", "a", "--printers-from", "b"}}) {
    EXPECT_FALSE(parse(bad, error)) << bad[1];
  }
}

// A value is found as the user's language shows it, else as English shows
// it, and then stands in the user's language for the rest of the run.
TEST(CliValues, GivenInTheUsersLanguageOrInEnglish) {
  MemoryComboBox shown, english, shorter;
  for (const char16_t* t : {u"Keine", u"1 Stunde", u"2 Stunden"}) shown.AddString(t);
  for (const char16_t* t : {u"None", u"1 hour", u"2 hours"}) english.AddString(t);
  shorter.AddString(u"None");
  const struct {
    const char16_t* given;
    IComboBox* english;
    bool found;
    const char16_t* value;
    int selected;
  } rows[] = {
      {u"2 Stunden", &english, true, u"2 Stunden", 2},
      {u"2 STUNDEN", &english, true, u"2 STUNDEN", 2},
      {u"2 hours", &english, true, u"2 Stunden", 2},
      {u"none", &english, true, u"Keine", 0},
      {u"3 hours", &english, false, u"3 hours", -1},
      // An English list that does not match the shown one is not used.
      {u"None", &shorter, false, u"None", -1},
  };
  for (const auto& r : rows) {
    shown.SetCurSel(-1);
    std::u16string value = r.given;
    EXPECT_EQ(SelectGivenValue(shown, *r.english, value), r.found) << Utf16ToUtf8(r.given);
    EXPECT_EQ(value, r.value) << Utf16ToUtf8(r.given);
    EXPECT_EQ(shown.GetCurSel(), r.selected) << Utf16ToUtf8(r.given);
  }
}

TEST(CliParallel, NeverRunsMoreThanJobsAndStopsStartingWhenAsked) {
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<int> ran(20, 0);
  auto started = RunInParallel(
      20, 3,
      [&](std::size_t i) {
        int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        ++ran[i];
        --running;
      },
      [] { return false; });
  EXPECT_LE(most.load(), 3);
  for (int r : ran) EXPECT_EQ(r, 1);
  for (bool s : started) EXPECT_TRUE(s);

  // Stop after the second item has ended: one worker, so nothing after it starts.
  std::atomic<int> done{0};
  started = RunInParallel(
      5, 1, [&](std::size_t) { ++done; }, [&] { return done.load() >= 2; });
  EXPECT_EQ(started, (std::vector<bool>{true, true, false, false, false}));
}

// A clock several workers share: each worker's time moves by its own
// sleeps (as each would see on a real clock), and the protocol's pauses and
// waits pass at once. The one wait that passes in real time is the poll of
// a last-settings file lock held by another worker: that worker is doing
// real file work, which a fake clock cannot hurry.
thread_local std::uint32_t t_now = 1000;
class SharedFakeClock final : public IClock {
 public:
  std::uint32_t TickCount() override { return t_now; }
  void Sleep(std::uint32_t ms) override {
    if (ms == kFileLockPollMs) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    t_now += ms;
  }
};

// Printers on ports of their own, each a fake printer.
class FleetHost final : public PrinterListHost {
 public:
  struct Printer {
    PrinterState state;
    FakeClock clock;
    WireLog log;
    std::unique_ptr<FakePortIo> io;
  };
  void Add(const std::u16string& name, const std::u16string& driver, const std::u16string& port,
           std::uint8_t model) {
    printers.push_back({name, driver, port, 0});
    auto& p = ports[Utf16ToUtf8(port)];
    p = std::make_unique<Printer>();
    p->state.model = model;
    p->io = std::make_unique<FakePortIo>(p->state, p->clock, p->log);
  }
  IPortIo& PortIo() override { return router; }
  IClock& Clock() override { return clock; }

  // Hands each call to the fake printer of its port.
  class Router final : public IPortIo {
   public:
    explicit Router(FleetHost& host) : host_(host) {}
    int WriteBlock(int r, const char* port, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t* count, std::uint32_t timeoutMs) override {
      if (host_.throwOn == port) throw std::runtime_error("port library fault");
      return host_.ports.at(port)->io->WriteBlock(r, port, data, length, count, timeoutMs);
    }
    int ReadBlock(int r, const char* port, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* count,
                  std::uint32_t timeoutMs) override {
      return host_.ports.at(port)->io->ReadBlock(r, port, buffer, length, count, timeoutMs);
    }

   private:
    FleetHost& host_;
  };

  std::map<std::string, std::unique_ptr<Printer>> ports;
  std::string throwOn;  // the port whose calls throw
  SharedFakeClock clock;
  Router router{*this};
};

class CliFleet : public ::testing::Test {
 protected:
  void SetUp() override {
    context.Models = {{u"QX-7100", 0x34, 0x60, u"qx7100"}, {u"QX-7100W", 0x34, 0x61, u"qx7100w"}};
    context.ModulePath = dir.Path("qxdevset.exe");
    context.SettingsFile = dir.Path("qxdevset.ini");
    context.Strings = &strings;
    context.Host = &host;
    for (int i = 1; i <= 4; ++i) {
      host.Add(u"A" + DecimalText(i), u"QX-7100", u"USB00" + DecimalText(i), 0x60);
    }
    host.Add(u"W1", u"QX-7100W", u"USB005", 0x61);
    host.Add(u"Silent", u"QX-7100", u"USB006", 0x60);
    host.ports.at("USB006")->state.on = false;
    host.Add(u"Other", u"QX-7100", u"USB007", 0x65);  // another model answers on its port
    host.Add(u"Net", u"QX-7100", u"IP_10.0.0.9", 0x60);
  }
  static std::vector<JobRequest> Requests(std::size_t n, const JobRequest& r) {
    return std::vector<JobRequest>(n, r);
  }

  TempDir dir;
  StringTable strings = ItemTexts();
  FleetHost host;
  ToolContext context;
};

// Each printer's fault stays its own; healthy printers of both models hold
// the new values, and the last-settings file of each model holds them too.
TEST_F(CliFleet, ApplyToAFleetReportsEachPrinterAlone) {
  const std::vector<std::u16string> printers{u"A1",    u"A2", u"Silent", u"A3",     u"W1",
                                             u"Other", u"A4", u"Net",    u"Missing"};
  JobRequest r;
  r.Command = "apply";
  r.AutoOff = u"2 hours";
  r.Position = u"-1";
  std::vector<std::u16string> order;
  auto result = RunFleet(
      context, Requests(printers.size(), r), printers, 4,
      [&](const PrinterOutcome& o) { order.push_back(o.Printer); }, [] { return false; });
  EXPECT_EQ(order.size(), printers.size());
  EXPECT_EQ(result.Succeeded, 5u);
  EXPECT_EQ(result.Failed, 4u);

  EXPECT_EQ(result.NotStarted, 0u);
  std::map<std::u16string, std::int32_t> ids;
  for (const auto& o : result.Outcomes) ids[o.Printer] = o.Id;
  EXPECT_EQ(ids[u"A1"], msg::kApplyOk);
  EXPECT_EQ(ids[u"W1"], msg::kApplyOk);
  EXPECT_EQ(ids[u"Silent"], msg::kCurrentFailed);
  EXPECT_EQ(ids[u"Other"], msg::kWrongModel);
  EXPECT_EQ(ids[u"Net"], msg::kNotUsb);
  EXPECT_EQ(ids[u"Missing"], msg::kPrinterNotFound);
  for (const char* port : {"USB001", "USB002", "USB003", "USB004", "USB005"}) {
    EXPECT_EQ(host.ports.at(port)->state.autoOff, 12) << port;
    EXPECT_EQ(host.ports.at(port)->state.calibration, 1) << port;
  }
  EXPECT_EQ(host.ports.at("USB007")->state.autoOff, 0);
  for (const char* model : {"qxdevset_QX-7100.ini", "qxdevset_QX-7100W.ini"}) {
    EXPECT_EQ(ini::GetString(dir.Path(model), u"Settings", u"AutoOff", u""), u"2") << model;
    EXPECT_EQ(ini::GetString(dir.Path(model), u"Settings", u"Calibration", u""), u"3") << model;
  }

  // The report of a failed and of a healthy printer.
  auto silent = OutcomeJson(result.Outcomes[2], true, &strings);
  EXPECT_EQ(silent["printer"], "Silent");
  EXPECT_EQ(silent["ok"], false);
  EXPECT_EQ(silent["id"], msg::kCurrentFailed);
  EXPECT_TRUE(silent["values"].is_null());
  EXPECT_TRUE(silent["error"].is_string());
  auto healthy = OutcomeJson(result.Outcomes[0], true, &strings);
  EXPECT_EQ(healthy["ok"], true);
  EXPECT_EQ(healthy["status"], 0);
  EXPECT_EQ(healthy["values"]["AutoOff"], "2 hours");
  EXPECT_TRUE(healthy["error"].is_null()) << healthy.dump();
}

TEST_F(CliFleet, StoppedRunStartsNoFurtherPrinterAndSaysSo) {
  const std::vector<std::u16string> printers{u"A1", u"A2", u"A3"};
  JobRequest r;
  r.Command = "get";
  std::atomic<int> finished{0};
  auto result = RunFleet(
      context, Requests(3, r), printers, 1, [&](const PrinterOutcome&) { ++finished; },
      [&] { return finished.load() >= 1; });
  EXPECT_EQ(result.Succeeded, 1u);
  EXPECT_EQ(result.NotStarted, 2u);
  EXPECT_EQ(host.ports.at("USB002")->io->calls, 0);
  EXPECT_EQ(SummaryLine(result, true), u"3 printers: 1 succeeded, 0 failed, 2 not started (interrupted).");
  EXPECT_EQ(OutcomeLine(result.Outcomes[1], false, strings), u"A2: not started");
  auto j = OutcomeJson(result.Outcomes[1], false, &strings);
  EXPECT_EQ(j["started"], false);
  EXPECT_TRUE(j["status"].is_null());
}

// A printer whose work throws (here its port library) fails alone, with
// a message; the others finish and the run reports.
TEST_F(CliFleet, WorkerExceptionFailsThatPrinterAlone) {
  host.throwOn = "USB002";
  const std::vector<std::u16string> printers{u"A1", u"A2", u"A3"};
  JobRequest r;
  r.Command = "apply";
  r.AutoOff = u"2 hours";
  auto result = RunFleet(context, Requests(3, r), printers, 3, nullptr, [] { return false; });
  EXPECT_EQ(result.Succeeded, 2u);
  EXPECT_EQ(result.Failed, 1u);
  EXPECT_EQ(result.Outcomes[1].Printer, u"A2");
  EXPECT_EQ(
      OutcomeLine(result.Outcomes[1], true, strings),
      u"A2: failed: qxdevset-cli: this printer's work ended with an internal error: port library fault");
  EXPECT_EQ(host.ports.at("USB003")->state.autoOff, 12);
}

// The messages of one printer's run.
class Collect final : public IOutput {
 public:
  void Out(const std::u16string& t) override { out.push_back(t); }
  void Err(const std::u16string& t) override { err.push_back(t); }
  std::vector<std::u16string> out, err;
};

// One printer's operation stops at its next safe point: before anything
// that changes the printer is sent (the printer and the files stay as they
// were), in the reset's wait (the reset was sent; nothing is read back);
// settings already sent are completed, verified and stored.
TEST_F(CliFleet, InterruptStopsOnePrinterAtItsNextSafePoint) {
  struct Case {
    const char* what;
    std::u16string printer;
    std::string command;
    std::function<bool(FleetHost::Printer&)> stopWhen;
    int status;
    std::int32_t id;
    std::uint8_t autoOff;  // the printer's value afterwards
  };
  const std::u16string file = dir.Path("out.dat");
  const std::u16string last = dir.Path("qxdevset_QX-7100.ini");
  const Case cases[] = {
      {"apply, before anything", u"A1", "apply", [](FleetHost::Printer&) { return true; }, 130, 0, 0},
      {"apply, once the status was asked", u"A2", "apply",
       [](FleetHost::Printer& p) { return p.io->calls > 0; }, 130, 0, 0},
      {"export, once the status was asked", u"A1", "export",
       [](FleetHost::Printer& p) { return p.io->calls > 0; }, 130, 0, 0},
      {"reset, once sent", u"A3", "reset",
       [](FleetHost::Printer& p) {
         // The printer's reset takes it out of the mode the switch set.
         if (p.state.resets == 0) return false;
         p.state.mode = 0;
         return true;
       },
       130, 0, 0},
      {"apply, once the settings were sent", u"A4", "apply",
       [](FleetHost::Printer& p) { return p.state.autoOff == 12; }, 0, msg::kApplyOk, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FleetHost::Printer& printer = *host.ports.at("USB00" + std::string(1, static_cast<char>(c.printer[1])));
    const bool lastBefore = ini::FileExists(last);
    printer.state.autoOff = 0;
    printer.state.mode = 0;
    printer.io->calls = 0;
    JobRequest r;
    r.Command = c.command;
    r.AutoOff = u"2 hours";
    if (c.command == "export") r.File = file;
    ToolContext stopping = context;
    stopping.Stop = [&] { return c.stopWhen(printer); };
    Collect output;
    DirectRunner runner;
    const std::uint32_t start = t_now;
    const PrinterOutcome o = RunPrinterJob(stopping, r, c.printer, output, runner);
    EXPECT_EQ(o.Status, c.status);
    EXPECT_EQ(o.Id, c.id);
    EXPECT_EQ(printer.state.autoOff, c.autoOff);
    EXPECT_FALSE(ini::FileExists(file));
    if (c.status == 130) {
      ASSERT_EQ(output.err.size(), 1u);
      EXPECT_EQ(output.err[0],
                InterruptedText(c.command == "reset" ? msg::kResetInterrupted : msg::kInterrupted));
      EXPECT_EQ(ini::FileExists(last), lastBefore);  // no last-settings file written
    } else {
      EXPECT_EQ(ini::GetString(last, u"Settings", u"AutoOff", u""), u"2");
    }
    if (c.command == "reset") {
      EXPECT_EQ(printer.state.mode, 0);             // no mode switch after the reset
      EXPECT_LT(t_now - start, kWaitAfterResetMs);  // its wait cut short
    }
  }
  EXPECT_EQ(host.ports.at("USB003")->state.resets, 1);
}

}  // namespace
}  // namespace qx::devset::test
