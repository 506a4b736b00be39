// Packaging a 50 MB download file against copying it with a plain buffered
// read and write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers.h"

namespace {

namespace fs = std::filesystem;

// 50 * 1,048,576 = 52,428,800 bytes. It sizes the source file and also the byte count both
// benchmarks report, so their rates compare directly.
constexpr std::size_t kSize = 50u << 20;

struct Files {
  std::string xb3;
  std::string out;
};

// The first call writes the source file and later calls return the same paths. Both benchmarks
// call it before their timed loop, so the writing is not measured, and both write to the one
// output path.
const Files& Data() {
  static const Files files = [] {
    const fs::path dir = fs::temp_directory_path() / "qx_package_bench";
    fs::create_directories(dir);
    Files f{(dir / "big.xb3").string(), (dir / "big.qpk").string()};
    std::vector<char> data(kSize);
    // The pattern shifts by one every 4096 bytes, so neighbouring blocks differ: byte 0 is 0, and
    // byte 4096 is 1 because 4096 * 131 has a zero low byte.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
    std::ofstream(f.xb3, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return f;
  }();
  return files;
}

void BM_PlainCopy(benchmark::State& state) {
  const Files& f = Data();
  std::vector<char> block(1 << 16);
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.xb3.c_str(), "rb");
    std::FILE* out = std::fopen(f.out.c_str(), "w+b");
    bool copied = in != nullptr && out != nullptr;
    std::size_t n;
    while (copied && (n = std::fread(block.data(), 1, block.size(), in)) > 0) {
      copied = std::fwrite(block.data(), 1, n, out) == n;
    }
    if (in != nullptr) (void)std::fclose(in);  // read only
    // Closing flushes what stdio still buffers, so a failed write may show up only here.
    if (out != nullptr && std::fclose(out) != 0) copied = false;
    if (!copied) {
      state.SkipWithError("the plain copy failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_Package(benchmark::State& state) {
  const Files& f = Data();
  for (auto _ : state) {
    qx::conv::Context ctx;
    if (!qx::conv::ConvertDownloadToPackage(ctx, f.xb3, f.out)) state.SkipWithError("packaging failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_Package)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
