// Run-length coding of a full-size raster (832 bits x 7992 rows) against a
// plain copy of the same bytes and, where libtiff is installed, against its
// PackBits coder (the closest well-kept coder of the same family) coding
// the same rows. Reports time(code) / time(copy) and time(code) /
// time(PackBits) per raster after the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster.h"
#include "ratio_reporter.h"

#if defined(QX_HAVE_LIBTIFF)
#include <tiffio.h>
#endif

namespace {

using qx::conv::RasterRowBytes;
using qx::conv::RunLengthBound;
using qx::conv::RunLengthCodeRows;

constexpr std::size_t kRows = 7992;
constexpr std::size_t kRowBytes = RasterRowBytes(832);
constexpr int kKinds = 5;
const char* const kKindNames[kKinds] = {"blank", "label strokes", "noise", "bars", "alternating pairs"};

// 0: blank label; 1: label-like content (text strokes and gaps); 2: noise;
// 3: bars across the head (runs of 1 to 6 bytes, as a barcode printed
// along the feed gives); 4: single bytes before pairs, the costliest shape.
std::vector<std::uint8_t> Raster(int kind) {
  std::vector<std::uint8_t> r(kRowBytes * kRows, 0);
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::size_t row = i / kRowBytes, col = i % kRowBytes;
    switch (kind) {
      case 1:
        if ((row / 40) % 3 != 2 && col > 8 && col < 96 && (col / 6) % 2 == 0)
          r[i] = static_cast<std::uint8_t>(rng());
        break;
      case 2:
        r[i] = static_cast<std::uint8_t>(rng());
        break;
      case 3:
        r[i] = ((col / (1 + (col * 7 + row / 64) % 6)) % 2) != 0 ? 0xFF : 0x00;
        break;
      case 4:
        r[i] = static_cast<std::uint8_t>((col + 1) / 2);
        break;
      default:
        break;
    }
  }
  return r;
}

void Label(benchmark::State& state) { state.SetLabel(kKindNames[state.range(0)]); }

void BM_Copy(benchmark::State& state) {
  const auto raster = Raster(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(raster.size());
  for (auto _ : state) {
    std::memcpy(out.data(), raster.data(), raster.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raster.size()));
  Label(state);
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
  Label(state);
}

BENCHMARK(BM_Copy)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunLengthCode)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);

#if defined(QX_HAVE_LIBTIFF)
// An in-memory TIFF whose strip bytes land in a buffer that is overwritten
// on every pass, so the time is the coder's and a copy of its output.
struct MemoryTiff {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(4 * kRowBytes * kRows + 65536);
  toff_t position = 0;
  toff_t size = 0;

  static tsize_t Read(thandle_t, tdata_t, tsize_t) { return 0; }
  static tsize_t Write(thandle_t h, tdata_t data, tsize_t n) {
    auto* m = static_cast<MemoryTiff*>(h);
    const auto count = static_cast<std::size_t>(n);
    if (m->position + count > m->bytes.size()) return 0;
    std::memcpy(m->bytes.data() + m->position, data, count);
    m->position += count;
    m->size = std::max(m->size, m->position);
    return n;
  }
  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<MemoryTiff*>(h);
    const toff_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
    m->position = base + offset;
    return m->position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return static_cast<MemoryTiff*>(h)->size; }
};

void BM_LibTiffPackBits(benchmark::State& state) {
  auto raster = Raster(static_cast<int>(state.range(0)));
  MemoryTiff memory;
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFClientOpen("raster", "w", &memory, MemoryTiff::Read, MemoryTiff::Write, MemoryTiff::Seek,
                             MemoryTiff::Close, MemoryTiff::Size, nullptr, nullptr);
  if (tif == nullptr) {
    state.SkipWithError("libtiff cannot open a memory image");
    return;
  }
  // One strip of 8-bit samples, one sample per raster byte: PackBits codes
  // each row of kRowBytes bytes on its own, as our coder does.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(kRowBytes));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(kRows));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(kRows));
  tmsize_t coded = 0;
  for (auto _ : state) {
    memory.position = memory.size = 0;
    coded = TIFFWriteEncodedStrip(tif, 0, raster.data(), static_cast<tmsize_t>(raster.size()));
    if (coded < 0) {
      state.SkipWithError("libtiff failed to code the strip");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raster.size()));
  state.counters["coded_bytes"] = static_cast<double>(memory.size);
  Label(state);
  TIFFClose(tif);
}
BENCHMARK(BM_LibTiffPackBits)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> ratios;
  ratios.reserve(2 * static_cast<std::size_t>(kKinds));
  // Names built by appending: GCC 12 at -O3 reports a false -Wrestrict on
  // "literal" + std::string (GCC bug 105329).
  const auto name = [](const char* bench, int k) {
    return std::string(bench).append("/").append(std::to_string(k));
  };
  for (int k = 0; k < kKinds; ++k) {
    ratios.emplace_back(name("BM_RunLengthCode", k), name("BM_Copy", k));
  }
#if defined(QX_HAVE_LIBTIFF)
  for (int k = 0; k < kKinds; ++k) {
    ratios.emplace_back(name("BM_RunLengthCode", k), name("BM_LibTiffPackBits", k));
  }
#else
  std::puts("libtiff not found at build time: no PackBits baseline in this run.");
#endif
  return qx::bench::RunWithRatios(argc, argv, std::move(ratios));
}
