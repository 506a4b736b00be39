// Conversion of 1000 media names to the ANSI code page: the platform's
// conversion against the built-in table lookup it replaced (code page 1252,
// kept here as the baseline). The ratio of the times is the figure to watch.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "qx/platform/wide_to_ansi.h"

namespace {

// Measures how long it takes to convert a fixed set of wide names to ANSI bytes, once through a
// local linear search and once through qx::WideToAnsi. Names prepares the input outside the timed
// loops, and each iteration then converts the whole set. The baseline knows only code page 1252,
// so it compares with the 1252 run, which gets the same names; the 932 run uses Japanese names and
// has no baseline of its own.
constexpr std::size_t kNames = 1000;
// The limit the table builder also passes: a 50-byte name field less its terminator.
constexpr std::size_t kNameBytes = 49;

// The former lookup: bytes 0x80..0xFF of code page 1252 searched one by one.
constexpr std::array<char16_t, 128> kCp1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Each code unit yields exactly one byte, so a surrogate pair becomes two question marks, as does
// any unit the table lacks once per unit. The size is checked before appending, so the result
// never exceeds maxBytes.
std::string BaselineWideToAnsi(std::u16string_view text, std::size_t maxBytes) {
  std::string out;
  for (char16_t unit : text) {
    if (out.size() >= maxBytes) break;
    char byte = '?';
    if (unit < 0x80) {
      byte = static_cast<char>(unit);
    } else {
      // The position gives the byte: U+20AC at index 0 becomes 0x80 at once, while U+00D8 at index
      // 88 becomes 0xD8 only after 89 comparisons.
      for (std::size_t i = 0; i < kCp1252.size(); ++i) {
        if (kCp1252[i] == unit) {
          byte = static_cast<char>(0x80 + i);
          break;
        }
      }
    }
    out += byte;
  }
  return out;
}

std::vector<std::u16string> Names(bool japanese) {
  const std::u16string base = japanese ? u"\u5B9B\u540D\u30E9\u30D9\u30EB 29 x 90 mm "
                                       : u"Die-cut \u00D8 62 \u00D7 29 mm \u00E9tiquette ";
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < kNames; ++i) {
    std::u16string name = base;
    // The last digit runs from 0 to 9, so there are ten distinct names, each repeated 100 times.
    // The western ones have 32 units and stay below the byte limit.
    name.push_back(static_cast<char16_t>(u'0' + i % 10));
    names.push_back(std::move(name));
  }
  return names;
}

void BM_NamesBaselineTable1252(benchmark::State& state) {
  const auto names = Names(false);
  for (auto _ : state) {
    for (const auto& n : names) benchmark::DoNotOptimize(BaselineWideToAnsi(n, kNameBytes));
  }
}

void BM_NamesCodePage(benchmark::State& state) {
  const auto codePage = static_cast<std::uint16_t>(state.range(0));
  // The input follows the code page, so that 932 has double-byte characters to produce.
  const auto names = Names(codePage == 932);
  for (auto _ : state) {
    for (const auto& n : names) benchmark::DoNotOptimize(qx::WideToAnsi(n, codePage, kNameBytes));
  }
}

}  // namespace

BENCHMARK(BM_NamesBaselineTable1252);
BENCHMARK(BM_NamesCodePage)->Arg(1252)->Arg(932);
BENCHMARK_MAIN();
