// Wall time of an apply to twelve printers at once against an apply to one,
// in the same run: twelve simulated printers of two models, each on its own
// unix socket, worked through the same parallel run as qxdevset-cli, with
// the real clock and the real port library stand-in. The counter "ratio" is
// the twelve-printer time over the one-printer time (goal: at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/args.h"
#include "cli/fleet.h"
#include "cli/shared_host.h"
#include "comm/host.h"
#include "comm/message_ids.h"
#include "server.h"

namespace {

using namespace qx::devset;
using namespace qx::devset::cli;

constexpr int kPrinters = 12;

std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }
std::u16string PrinterName(int i) { return u"Bench " + Ascii(std::to_string(i)); }
std::u16string PortName(int i) { return u"USB" + Ascii(std::to_string(100 + i)); }

class BenchHost final : public IHost {
 public:
  std::optional<std::vector<qx::PrinterInfo>> EnumeratePrinters() override {
    std::vector<qx::PrinterInfo> all;
    all.reserve(kPrinters);
    for (int i = 0; i < kPrinters; ++i) all.push_back(Printer(i));
    return all;
  }
  std::optional<qx::PrinterInfo> GetPrinter(const std::u16string& name) override {
    for (int i = 0; i < kPrinters; ++i) {
      if (PrinterName(i) == name) return Printer(i);
    }
    return std::nullopt;
  }
  std::optional<std::u16string> ReadMachineString(const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::uint32_t LogicalDriveMask() override { return 0; }
  qx::DriveType GetDriveKind(const std::u16string&) override { return qx::DriveType::Unknown; }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string&) override { return std::nullopt; }
  bool IsAdministrator() override { return true; }
  IPortIo& PortIo() override { return SystemPortIo(); }
  qx::IClock& Clock() override { return qx::SystemClock(); }
  // Two models: even printers QX-7100, odd ones QX-7100W.
  static qx::PrinterInfo Printer(int i) {
    return {PrinterName(i), i % 2 == 0 ? u"QX-7100" : u"QX-7100W", PortName(i), 0};
  }
};

// Twelve simulators, named in a host description of their own.
struct Fleet {
  Fleet() {
    dir = std::filesystem::temp_directory_path() / ("qxdevset_fleet_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream host(dir / "host.ini");
    host << "[UsbPorts]\n";
    for (int i = 0; i < kPrinters; ++i) {
      qx::sim::ServerConfig config;
      config.unixPath = (dir / ("p" + std::to_string(i) + ".sock")).string();
      qx::sim::PrinterConfig printer;
      printer.seriesCode = 0x34;
      printer.modelCode = i % 2 == 0 ? 0x60 : 0x61;
      servers.push_back(std::make_unique<qx::sim::Server>(config, printer));
      std::string error;
      if (!servers.back()->Start(&error)) std::abort();
      host << "USB" << 100 + i << "=" << servers.back()->Endpoint() << "\n";
    }
    host.close();
    ::setenv("QX_HOST", (dir / "host.ini").c_str(), 1);
    for (auto& s : servers) threads.emplace_back([&s] { s->Run(); });
    strings = LoadLanguageModule(Ascii(QX_BENCH_LANGUAGE_BASE));
    if (!strings) std::abort();
    context.Models = {{u"QX-7100", 0x34, 0x60, u"qx7100"}, {u"QX-7100W", 0x34, 0x61, u"qx7100w"}};
    context.ModulePath = Ascii((dir / "qxdevset.exe").string());
    context.SettingsFile = Ascii((dir / "qxdevset.ini").string());
    context.Strings = &*strings;
    context.Host = &shared;
  }
  ~Fleet() {
    for (auto& s : servers) s->Stop();
    for (auto& t : threads) t.join();
    std::filesystem::remove_all(dir);
  }
  // Applies to the first `count` printers at once; true when all succeeded.
  bool Apply(int count, const std::u16string& autoOff) {
    JobRequest r;
    r.Command = "apply";
    r.AutoOff = autoOff;
    std::vector<std::u16string> printers;
    printers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) printers.push_back(PrinterName(i));
    auto result = RunFleet(context, std::vector<JobRequest>(printers.size(), r), printers, kMaxJobs, nullptr,
                           [] { return false; });
    return result.Succeeded == printers.size();
  }
  std::filesystem::path dir;
  std::vector<std::unique_ptr<qx::sim::Server>> servers;
  std::vector<std::thread> threads;
  BenchHost host;
  SharedHost shared{host};
  std::optional<StringTable> strings;
  ToolContext context;
};

void BM_ApplyTwelveAgainstOne(benchmark::State& state) {
  static Fleet fleet;
  using Clock = std::chrono::steady_clock;
  std::chrono::duration<double, std::milli> one{0};
  std::chrono::duration<double, std::milli> twelve{0};
  const std::u16string values[] = {u"1 hour", u"2 hours", u"None"};
  int round = 0;
  for (auto _ : state) {
    const auto& v = values[round++ % 3];
    auto t0 = Clock::now();
    if (!fleet.Apply(1, v)) state.SkipWithError("apply to one printer failed");
    auto t1 = Clock::now();
    if (!fleet.Apply(kPrinters, v)) state.SkipWithError("apply to twelve printers failed");
    auto t2 = Clock::now();
    one += t1 - t0;
    twelve += t2 - t1;
  }
  const auto rounds = static_cast<double>(state.iterations());
  state.counters["one_ms"] = one.count() / rounds;
  state.counters["twelve_ms"] = twelve.count() / rounds;
  state.counters["ratio"] = twelve.count() / one.count();
}

BENCHMARK(BM_ApplyTwelveAgainstOne)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
