// Capability 257 on 1000 media against copying the same number of bytes.
// The ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "caps_query.h"
#include "caps_tables.h"

namespace {

// Times one capability query that writes a record for every medium, with a plain memcpy of equally
// many bytes as the yardstick. MakeTables fills a synthetic model record and media list and has
// BuildTables turn them into tables, while DevMode supplies the device mode that selects the
// scales. All of this is prepared before the timed loop, so table building and name conversion do
// not count. Both benchmarks report throughput over the same 138000 bytes.
constexpr std::uint32_t kMedia = 1000;

qxcaps::CapsTables MakeTables() {
  std::vector<std::uint8_t> model(118, 0);
  model[98] = 300 & 0xFF;
  model[99] = 300 >> 8;
  model[100] = 300 & 0xFF;
  model[101] = 300 >> 8;
  qxcaps::CapsTables t;
  t.model = qxcaps::ReadModelValues(std::span<const std::uint8_t, 118>(model.data(), 118));
  std::vector<std::uint8_t> list(std::size_t{kMedia} * 252, 0);
  // The types cycle through all three groups: 138 and 139 go to group A, 8 and 11 to B, 200 to C,
  // giving 400, 400 and 200 media.
  const std::int16_t types[] = {138, 8, 200, 139, 11};
  for (std::uint32_t i = 0; i < kMedia; ++i) {
    std::uint8_t* r = &list[std::size_t{i} * 252];
    const char* name = "Die-cut label 62 x 29 mm";
    // Each character fills the low byte of a 16-bit unit; the zeroed list supplies the high bytes
    // and the terminator.
    for (std::size_t k = 0; name[k] != '\0'; ++k) r[2 * k] = static_cast<std::uint8_t>(name[k]);
    r[192] = static_cast<std::uint8_t>(types[i % 5]);
    r[194] = static_cast<std::uint8_t>(i);
    r[195] = static_cast<std::uint8_t>(i >> 8);
    r[200] = 200;  // width dots
    r[208] = 100;  // length dots
    r[214] = 8;    // leading margin
    r[228] = 4;    // m1
  }
  qxcaps::BuildTables(t, list, kMedia, 1252);
  return t;
}

std::vector<std::uint8_t> DevMode() {
  std::vector<std::uint8_t> dm(156 + 32, 0);
  // The 32-byte private part covers the flags at 22 to 25, so they are read too; being zero, they
  // leave the records unrotated.
  dm[36] = 156;
  dm[38] = 32;
  dm[64] = 600 & 0xFF;  // twice the base resolution: the scaled path
  dm[65] = 600 >> 8;
  return dm;
}

void BM_Capability257(benchmark::State& state) {
  const qxcaps::CapsTables t = MakeTables();
  const auto dm = DevMode();
  std::vector<std::uint8_t> out(kMedia * qxcaps::kMediaRecordSize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(qxcaps::QueryCapability(&t, 257, out.data(), dm.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_Capability257);

void BM_CopySameBytes(benchmark::State& state) {
  std::vector<std::uint8_t> in(kMedia * qxcaps::kMediaRecordSize, 1);
  std::vector<std::uint8_t> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_CopySameBytes);

}  // namespace

BENCHMARK_MAIN();
