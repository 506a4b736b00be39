// Wall time of an apply to twelve printers at once against an apply to one,
// in the same run: twelve simulated printers of two models, each on its own
// unix socket, worked through the same parallel run as qxdevset-cli, with
// the real clock and the real port library stand-in. The counter "ratio" is
// the twelve-printer time over the one-printer time (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "cli/args.h"
#include "cli/fleet.h"
#include "cli/shared_host.h"
#include "qx/testing/simulated_printers.h"

namespace {

using namespace qx::devset;
using namespace qx::devset::cli;

constexpr int kPrinters = 12;

std::u16string Ascii(const std::string& s) { return {s.begin(), s.end()}; }
std::u16string PrinterName(int i) { return u"Bench " + Ascii(std::to_string(i)); }
std::u16string PortName(int i) { return u"USB" + Ascii(std::to_string(100 + i)); }

// Two models: even printers QX-7100, odd ones QX-7100W.
std::vector<test::SimulatedPrinter> FleetPrinters() {
  std::vector<test::SimulatedPrinter> printers;
  printers.reserve(kPrinters);
  for (int i = 0; i < kPrinters; ++i) {
    const bool even = i % 2 == 0;
    printers.push_back({{PrinterName(i), even ? u"QX-7100" : u"QX-7100W", PortName(i), 0},
                        0x34,
                        static_cast<std::uint8_t>(even ? 0x60 : 0x61)});
  }
  return printers;
}

// Twelve simulators, and the tool's context as qxdevset-cli sets it up.
struct Fleet {
  Fleet() {
    strings = LoadLanguageModule(Ascii(QX_BENCH_LANGUAGE_BASE));
    if (!strings) std::abort();
    context.Models = {{u"QX-7100", 0x34, 0x60, u"qx7100"}, {u"QX-7100W", 0x34, 0x61, u"qx7100w"}};
    context.ModulePath = Ascii((host.Folder() / "qxdevset.exe").string());
    context.SettingsFile = Ascii((host.Folder() / "qxdevset.ini").string());
    context.Strings = &*strings;
    context.Host = &shared;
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
  test::SimulatedPrinters host{FleetPrinters()};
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
