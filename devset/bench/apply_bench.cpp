// A successful apply against the printer simulator, through the real port
// library stand-in and the real clock, next to the bare mandated waits
// (1000 ms after sending, 2000 ms at the end) as the baseline of the run.
// The counter "ratio" is the apply's time over the sum of the waits.
#include <benchmark/benchmark.h>

#include <chrono>

#include "comm/commands.h"
#include "qx/testing/simulated_printers.h"
#include "ui/page.h"

namespace {

using namespace qx::devset;

constexpr double kWaitsMs = kWaitAfterApplyMs + kWaitAtEndMs;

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
  static test::SimulatedPrinters host({{{u"Bench", u"QX-7100", u"USB001", 0}, 0x34, 0x60}});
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
