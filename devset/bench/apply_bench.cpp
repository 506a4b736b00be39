// A successful apply against the printer simulator, through the real port
// library stand-in and the real clock, next to the bare mandated waits
// (1000 ms after sending, 2000 ms at the end) as the baseline of the run.
// The counter "ratio" is the apply's time over the sum of the waits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "comm/commands.h"
#include "comm/host.h"
#include "server.h"
#include "ui/page.h"

namespace {

using namespace qx::devset;

constexpr double kWaitsMs = kWaitAfterApplyMs + kWaitAtEndMs;

class BenchHost final : public IHost {
 public:
  std::optional<std::vector<qx::PrinterInfo>> EnumeratePrinters() override { return std::vector{Printer()}; }
  std::optional<qx::PrinterInfo> GetPrinter(const std::u16string&) override { return Printer(); }
  std::optional<std::u16string> ReadMachineString(const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::uint32_t LogicalDriveMask() override { return 0; }
  qx::DriveType GetDriveKind(const std::u16string&) override { return qx::DriveType::Unknown; }
  std::optional<std::u16string> GetVolumeLabel(const std::u16string&) override { return std::nullopt; }
  bool IsAdministrator() override { return true; }
  IPortIo& PortIo() override { return SystemPortIo(); }
  qx::IClock& Clock() override { return qx::SystemClock(); }
  static qx::PrinterInfo Printer() { return {u"Bench", u"QX-7100", u"USB001", 0}; }
};

// The simulator on a unix socket, named in a host description of its own.
struct Simulator {
  Simulator() {
    dir = std::filesystem::temp_directory_path() / ("qxdevset_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    qx::sim::ServerConfig config;
    config.unixPath = (dir / "printer.sock").string();
    qx::sim::PrinterConfig printer;
    printer.seriesCode = 0x34;
    printer.modelCode = 0x60;
    server = std::make_unique<qx::sim::Server>(config, printer);
    std::string error;
    if (!server->Start(&error)) std::abort();
    std::ofstream(dir / "host.ini") << "[UsbPorts]\nUSB001=" << server->Endpoint() << "\n";
    ::setenv("QX_HOST", (dir / "host.ini").c_str(), 1);
    thread = std::thread([this] { server->Run(); });
  }
  ~Simulator() {
    server->Stop();
    thread.join();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::unique_ptr<qx::sim::Server> server;
  std::thread thread;
};

// Time taken per round over the waits a round must take.
double Ratio(std::chrono::steady_clock::time_point start, benchmark::IterationCount rounds) {
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count() / (static_cast<double>(rounds) * kWaitsMs);
}

void BM_MandatedWaits(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    qx::SystemClock().Sleep(kWaitAfterApplyMs);
    qx::SystemClock().Sleep(kWaitAtEndMs);
  }
  state.counters["ratio"] = Ratio(start, state.iterations());
}

void BM_ApplyAgainstSimulator(benchmark::State& state) {
  static Simulator sim;
  BenchHost host;
  MemoryComboBox autoOff, position;
  BasicPage page(autoOff, position);
  page.Fill(StringTable{});
  ModelInfo model{u"QX-7100", 0x34, 0x60, u"qx7100"};
  int round = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    autoOff.SetCurSel(round++ % 6);
    auto id = ApplyCommand(model, u"Bench", page.GetItems(), host).Execute();
    if (id != 6502) state.SkipWithError("apply failed");
  }
  state.counters["ratio"] = Ratio(start, state.iterations());
}

BENCHMARK(BM_MandatedWaits)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ApplyAgainstSimulator)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
