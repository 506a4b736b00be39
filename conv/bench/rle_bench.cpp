// Run-length coding of a full-size raster (832 bits x 7992 rows) against a
// plain copy of the same bytes. Report: time(code) / time(copy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster.h"

namespace {

using qx::conv::RasterRowBytes;
using qx::conv::RunLengthBound;
using qx::conv::RunLengthCodeRows;

constexpr std::size_t kRows = 7992;
constexpr std::size_t kRowBytes = RasterRowBytes(832);

// kind 0: blank label; 1: label-like content (text strokes and gaps);
// 2: noise; 3: the costliest shape (single bytes before pairs).
std::vector<std::uint8_t> Raster(int kind) {
  std::vector<std::uint8_t> r(kRowBytes * kRows, 0);
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < r.size(); ++i) {
    switch (kind) {
      case 1: {
        const std::size_t row = i / kRowBytes, col = i % kRowBytes;
        if ((row / 40) % 3 != 2 && col > 8 && col < 96 && (col / 6) % 2 == 0)
          r[i] = static_cast<std::uint8_t>(rng());
        break;
      }
      case 2:
        r[i] = static_cast<std::uint8_t>(rng());
        break;
      case 3:
        r[i] = static_cast<std::uint8_t>((i % kRowBytes + 1) / 2);
        break;
      default:
        break;
    }
  }
  return r;
}

void BM_Copy(benchmark::State& state) {
  const auto raster = Raster(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(raster.size());
  for (auto _ : state) {
    std::memcpy(out.data(), raster.data(), raster.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raster.size()));
}

void BM_RunLengthCode(benchmark::State& state) {
  const auto raster = Raster(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(RunLengthBound(kRowBytes) * kRows);
  std::size_t coded = 0;
  for (auto _ : state) {
    coded = RunLengthCodeRows(raster.data(), kRowBytes, kRows, out.data());
    benchmark::DoNotOptimize(coded);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raster.size()));
  state.counters["coded_bytes"] = static_cast<double>(coded);
}

BENCHMARK(BM_Copy)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunLengthCode)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
