/*
 * Checks that BMP files of many layouts load into a one-bit image with the right pixels printed,
 * and that malformed ones are refused. A test fills a BmpLayout, BuildBmp turns it into file
 * bytes, MustLoad loads them and Printed reads the result back. Comparisons mostly go through
 * IsPrinted, which combines the stored bit with the polarity, so they hold whichever bit value
 * stands for black; the one-bit tests look at the raw rows as well. Later tests cover rotation and
 * loading from disk through a Context.
 */
#include "bitmap_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "qx/testing/bmp_builder.h"

namespace qx::conv {
namespace {

using test::BmpLayout;
using test::BuildBmp;
using test::PackPixels;
using Rgb = std::array<std::uint8_t, 3>;

// Colours around the black/white boundary (r + g + b = 382 is black).
constexpr Rgb kColours[] = {
    {0, 0, 0},     {255, 255, 255}, {127, 127, 127}, {128, 128, 128}, {128, 127, 127}, {128, 128, 127},
    {255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0},   {0, 255, 255},   {255, 127, 0},
    {255, 128, 0}, {200, 100, 82},  {200, 100, 83},  {64, 64, 255},   {1, 2, 3},       {250, 251, 252},
};

// Squared distances to black and white are equal at r + g + b = 382.5, so 382 is still black and
// 383 is white: {128, 127, 127} prints, {128, 128, 127} does not. The bytes are promoted to int,
// so the sum cannot wrap.
bool NearestIsBlack(const Rgb& c) { return c[0] + c[1] + c[2] <= 382; }

// Lists the pixels row by row from memory row 0, the bottom of the image, so pixel (x, y) is
// element y * width + x. Expected vectors must be built in the same order.
std::vector<bool> Printed(const CBitmapImage& img) {
  std::vector<bool> out;
  const MonoImage& m = img.Source();
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) out.push_back(IsPrinted(m.Bit(x, y), img.Polarity()));
  return out;
}

// A failed load is recorded with EXPECT and the image is returned regardless, because ASSERT
// cannot be used in a function that returns a value.
CBitmapImage MustLoad(const std::vector<std::uint8_t>& file) {
  CBitmapImage img;
  EXPECT_EQ(img.LoadFromMemory(file), BitmapLoadResult::kLoaded);
  return img;
}

// Every colour in one row; row 1 repeats the row reversed. The expected
// printed pixels are the black ones.
TEST(BitmapImage, ReducesEveryDepthToTheNearestOfBlackAndWhite) {
  const int n = static_cast<int>(std::size(kColours));
  // Row 0 runs through the colours forwards and row 1 backwards, so swapped or mirrored rows would
  // show up as a mismatch.
  auto colourAt = [&](int x, int y) { return kColours[y == 0 ? x : n - 1 - x]; };
  std::vector<bool> expected;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < n; ++x) expected.push_back(NearestIsBlack(colourAt(x, y)));

  for (std::uint32_t headerSize : {12u, 40u, 52u, 56u, 108u, 124u}) {
    SCOPED_TRACE(headerSize);
    BmpLayout s;
    s.headerSize = headerSize;
    s.width = n;
    s.height = 2;
    // 8 bits with a palette of all colours.
    s.depth = 8;
    s.palette.assign(std::begin(kColours), std::end(kColours));
    // The palette holds the colours in table order, so the index is simply the position colourAt
    // would read.
    s.data = PackPixels(n, 2, 8, [&](int x, int y) { return y == 0 ? x : n - 1 - x; });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s))), expected) << "8 bits";
    // 24 bits.
    s.depth = 24;
    s.palette.clear();
    s.data = PackPixels(n, 2, 24, [&](int x, int y) {
      const Rgb c = colourAt(x, y);
      // Blue goes into the low byte, as BMP stores 24-bit pixels in the order blue, green, red.
      return static_cast<std::uint32_t>(c[2] | c[1] << 8 | c[0] << 16);
    });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s))), expected) << "24 bits";
    // The 12-byte header has no compression field and no masks, so the 32-bit variants apply from
    // 40 bytes on.
    if (headerSize == 12) continue;
    // 32 bits, 8-8-8 without bit fields.
    s.depth = 32;
    s.data = PackPixels(n, 2, 32, [&](int x, int y) {
      const Rgb c = colourAt(x, y);
      // The top byte belongs to no channel; filling it with 0xAB shows that it does not leak into
      // the result.
      return static_cast<std::uint32_t>(c[2] | c[1] << 8 | c[0] << 16 | 0xAB000000u);
    });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s))), expected) << "32 bits";
    // 32 bits with bit fields in another order.
    s.compression = 3;
    s.bitFields = true;
    // Red and blue trade places against the default layout, so a loader that ignored the masks
    // would swap these channels.
    s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    s.data = PackPixels(n, 2, 32, [&](int x, int y) {
      const Rgb c = colourAt(x, y);
      return static_cast<std::uint32_t>(c[0] | c[1] << 8 | c[2] << 16);
    });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s))), expected) << "32 bits, bit fields";
    s.compression = 0;
    s.bitFields = false;
  }
}

// 4 bits: a 16-colour palette; a shortened palette reads black past its end.
TEST(BitmapImage, FourBitPaletteAndIndicesPastTheTable) {
  BmpLayout s;
  s.depth = 4;
  s.width = 16;
  s.height = 1;
  s.palette = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {127, 127, 127}};
  s.clrUsed = 4;
  s.data = PackPixels(16, 1, 4, [](int x, int) { return x; });
  std::vector<bool> expected = {false, true, false, true};
  // Entries 0 to 3 give white, black, white (3 * 128 = 384) and black (3 * 127 = 381). Indices 4
  // to 15 have no entry and are expected to print as black.
  expected.resize(16, true);
  EXPECT_EQ(Printed(MustLoad(BuildBmp(s))), expected);
}

// 16 bits keep 5 bits per channel before the choice: black when the sum of
// (c & 0xF8) of the widened channels is at most 370.
TEST(BitmapImage, SixteenBitPixelsPassThroughFiveBitsPerChannel) {
  struct Case {
    bool bitFields;
    std::array<std::uint32_t, 3> masks;
    std::uint16_t pixel;
    bool black;
  };
  // Each channel is a multiple of 8 after the cut, so the sums step from 368 to 376 across the
  // limit. In 5-6-5, green 31 widens to 125 and is cut to 120, while 32 widens to 130 and is cut
  // to 128; that alone turns 368 into 376. In the last case the low run 0x0300 of the red mask
  // reads 0 from 0xF088, leaving 0x88 + 0x88 = 272, which is black; the upper run would have made
  // it white.
  const Case cases[] = {
      // 5-5-5: 15,15,16 -> 120+120+128 = 368 black; 15,16,16 -> 376 white.
      {false, {}, static_cast<std::uint16_t>(15 << 10 | 15 << 5 | 16), true},
      {false, {}, static_cast<std::uint16_t>(15 << 10 | 16 << 5 | 16), false},
      {false, {}, 0x7FFF, false},
      {false, {}, 0x8000, true},  // the top bit is no channel
      // 5-6-5: green 6 bits widened as v<<2|v>>4, then kept to 5 bits.
      {true, {0xF800, 0x07E0, 0x001F}, static_cast<std::uint16_t>(15 << 11 | 31 << 5 | 16), true},
      {true, {0xF800, 0x07E0, 0x001F}, static_cast<std::uint16_t>(15 << 11 | 32 << 5 | 16), false},
      // 4-4-4 fields: 8,8,7 -> 0x88,0x88,0x77 -> 0x88+0x88+0x70 = 384 white.
      {true, {0x0F00, 0x00F0, 0x000F}, 0x0887, false},
      {true, {0x0F00, 0x00F0, 0x000F}, 0x0877, true},
      // A mask with two runs uses its lowest run only.
      {true, {0xF000 | 0x0300, 0x00F0, 0x000F}, 0xF088, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    BmpLayout s;
    s.depth = 16;
    s.width = 1;
    s.compression = c.bitFields ? 3 : 0;
    s.bitFields = c.bitFields;
    s.masks = c.masks;
    s.data = PackPixels(1, 1, 16, [&](int, int) { return c.pixel; });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s)))[0], c.black);
  }
}

// Bit-field channels wider or narrower than 8 bits.
TEST(BitmapImage, BitFieldChannelsAreWidenedOrCutToEightBits) {
  struct Case {
    std::array<std::uint32_t, 3> masks;
    std::uint32_t pixel;
    bool black;
  };
  // Two set channels of 0xC0 give 2 * 192 = 384, just past the limit of 382. With 10-bit channels,
  // 0x200 >> 2 = 128 gives 384 as well. For the zero masks, 255 + 255 + 0 = 510 is white and a
  // single 255 is black.
  const Case cases[] = {
      // 10-10-10: the top 8 bits count: 0x1FC>>2 = 127 each -> 381 black.
      {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x1FFu << 20 | 0x1FFu << 10 | 0x1FF, true},
      {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x200u << 20 | 0x200u << 10 | 0x200, false},
      // 1-bit channels widen to 0xC0: two set -> 384 white, one set -> black.
      {{0x4, 0x2, 0x1}, 0x6, false},
      {{0x4, 0x2, 0x1}, 0x4, true},
      // A zero mask is a channel of 0.
      {{0x00FF0000, 0x0000FF00, 0}, 0x00FFFFFF, false},
      {{0x00FF0000, 0, 0}, 0x00FFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    BmpLayout s;
    // A header of 108 bytes has the masks among its own fields instead of after it.
    s.headerSize = 108;
    s.depth = 32;
    s.compression = 3;
    s.bitFields = true;
    s.masks = c.masks;
    s.data = PackPixels(1, 1, 32, [&](int, int) { return c.pixel; });
    EXPECT_EQ(Printed(MustLoad(BuildBmp(s)))[0], c.black);
  }
}

// One-bit files keep their bits; colour-table entry 0 decides the polarity.
TEST(BitmapImage, OneBitFilesKeepTheirBitsAndTakePolarityFromEntryZero) {
  for (std::uint32_t headerSize : {12u, 40u, 124u}) {
    for (bool blackFirst : {true, false}) {
      BmpLayout s;
      s.headerSize = headerSize;
      s.depth = 1;
      s.width = 10;
      s.height = 2;
      s.palette = blackFirst ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}
                             : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
      // Row 0: 1010000011; row 1: all ones (padding bits set in the file).
      s.data = {0xA0, 0xC0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
      CBitmapImage img = MustLoad(BuildBmp(s));
      EXPECT_EQ(img.BitDepth(), 1);
      // Polarity 0 means that 0-bits are printed, 1 that 1-bits are. The palette changes only this
      // value; the stored bits are the same for both colour orders.
      EXPECT_EQ(img.Polarity(), blackFirst ? 0 : 1);
      EXPECT_EQ(img.Source().Row(0)[0], 0xA0);
      EXPECT_EQ(img.Source().Row(0)[1], 0xC0);
      // Ten pixels fill byte 0 and the top two bits of byte 1, so 0xFF in the file must become
      // 0xC0.
      EXPECT_EQ(img.Source().Row(1)[1], 0xC0) << "bits past the width are cleared";
      EXPECT_EQ(img.Source().Row(1)[2], 0x00);
    }
  }
  // Entry 0 not pure black (dark grey) counts as not black.
  BmpLayout s;
  s.depth = 1;
  // The nearest-colour rule would call {1, 0, 0} black, but one-bit files do not go through it:
  // here entry 0 has to be exactly 0, 0, 0 to give polarity 0.
  s.palette = {{1, 0, 0}, {255, 255, 255}};
  s.data = {0, 0, 0, 0};
  EXPECT_EQ(MustLoad(BuildBmp(s)).Polarity(), 1);
}

// Memory row 0 is the bottom image row whatever the file's row order.
TEST(BitmapImage, TopDownFilesAreFlipped) {
  // One depth each for copied bits, palette lookup and direct colours.
  for (int depth : {1, 8, 24}) {
    BmpLayout s;
    s.depth = static_cast<std::uint16_t>(depth);
    s.width = 3;
    s.height = -3;  // file row 0 is the top row
    if (depth <= 8) s.palette = {{255, 255, 255}, {0, 0, 0}};
    s.data = PackPixels(3, 3, depth, [&](int x, int y) -> std::uint32_t {
      const bool black = x == y;  // a diagonal from the top left
      return depth == 24 ? (black ? 0 : 0xFFFFFF) : (black ? 1 : 0);
    });
    CBitmapImage img = MustLoad(BuildBmp(s));
    for (int x = 0; x < 3; ++x)
      for (int row = 0; row < 3; ++row)
        EXPECT_EQ(IsPrinted(img.Source().Bit(x, row), img.Polarity()), x == 2 - row) << depth;
  }
}

// RLE data: runs, absolute runs with padding, deltas, end of line; pixels
// never drawn keep index 0; nothing is drawn past the right edge.
TEST(BitmapImage, RunLengthCodedFilesDecodeAsThePlatformDoes) {
  struct Case {
    const char* name;
    int depth;
    std::int32_t width, height;
    std::vector<std::uint8_t> data;
    std::vector<std::string> rows;  // bottom row first; '#' printed
  };
  // A pair is a count and a value; a count of 0 starts an escape: 0 ends the line, 1 ends the
  // bitmap, 2 moves by the next two bytes, and 3 or more copies that many pixels, padded to an
  // even number of bytes. In the first case 3, 1 draws "###", then 0, 3 copies 0, 1, 0 and skips
  // one padding byte, giving "###.#.". A run is expected in the result only when an escape follows
  // it, which is why 3, 1 at the very end leaves its row empty.
  const Case cases[] = {
      {"run, absolute, eol, eob",
       8,
       6,
       2,
       {3, 1, 0, 3, 0, 1, 0, 0, /*eol*/ 0, 0, 2, 1, 0, 1},
       {"###.#.", "##...."}},
      {"delta right and up, then end", 8, 6, 3, {0, 2, 2, 1, 2, 1, 0, 1}, {"......", "..##..", "......"}},
      {"runs clipped at the right edge", 8, 4, 1, {9, 1, 0, 1}, {"####"}},
      {"absolute run clipped, padding skipped",
       8,
       4,
       2,
       {0, 5, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1},
       {"##.#", "#..."}},
      {"an unterminated run is dropped", 8, 4, 2, {2, 1, 0, 0, 3, 1}, {"##..", "...."}},
      {"delta commits the span before it", 8, 4, 1, {2, 1, 0, 2}, {"##.."}},
      {"rle4 runs alternate nibbles", 4, 5, 1, {5, 0x10, 0, 1}, {"#.#.#"}},
      {"rle4 absolute", 4, 5, 1, {0, 3, 0x01, 0x10, 0, 1}, {".##.."}},
      {"rows past the last are not drawn", 8, 2, 1, {0, 0, 2, 1, 0, 1}, {".."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout s;
    s.depth = static_cast<std::uint16_t>(c.depth);
    // Compression 1 is the 8-bit run-length format, 2 the 4-bit one.
    s.compression = c.depth == 8 ? 1 : 2;
    s.width = c.width;
    s.height = c.height;
    s.palette = {{255, 255, 255}, {0, 0, 0}};
    s.data = c.data;
    CBitmapImage img = MustLoad(BuildBmp(s));
    for (int row = 0; row < c.height; ++row) {
      std::string got;
      for (int x = 0; x < c.width; ++x)
        got += IsPrinted(img.Source().Bit(x, row), img.Polarity()) ? '#' : '.';
      EXPECT_EQ(got, c.rows[row]) << "row " << row;
    }
  }
  // Index 0 black: undrawn pixels print.
  BmpLayout s;
  s.depth = 8;
  s.compression = 1;
  s.width = 3;
  s.height = 1;
  s.palette = {{0, 0, 0}, {255, 255, 255}};
  // One pixel of index 1 is drawn white, then the bitmap ends; the other two keep index 0, which
  // is black here.
  s.data = {1, 1, 0, 1};
  const auto p = Printed(MustLoad(BuildBmp(s)));
  EXPECT_EQ(p, (std::vector<bool>{false, true, true}));
}

TEST(BitmapImage, DataOffsetZeroMeansRightAfterTheColourTable) {
  BmpLayout s;
  s.depth = 8;
  s.width = 2;
  s.palette = {{255, 255, 255}, {0, 0, 0}};
  // The count matters for the position: with two entries the pixels start 8 bytes after the
  // header, not after a full table of 256.
  s.clrUsed = 2;
  s.data = {1, 0, 0, 0};
  s.offBits = 0;
  auto file = BuildBmp(s);
  EXPECT_EQ(Printed(MustLoad(file)), (std::vector<bool>{true, false}));
}

// Files that cannot be loaded; nothing of them is trusted.
TEST(BitmapImage, RejectsMalformedFiles) {
  // A valid 4 x 4 file that each case spoils in one respect. Its rows are 12 bytes long and need
  // no padding, so the last byte of the file is pixel data.
  auto base = [] {
    BmpLayout s;
    s.depth = 24;
    s.width = 4;
    s.height = 4;
    s.data = PackPixels(4, 4, 24, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    return s;
  };
  // change alters the layout before the file is built, patch alters the finished bytes. Either may
  // be null and is tested before the call, since calling an empty std::function throws.
  struct Case {
    const char* name;
    std::function<void(BmpLayout&)> change;
    std::function<void(std::vector<std::uint8_t>&)> patch;
  };
  const Case cases[] = {
      {"bad magic", nullptr, [](auto& f) { f[0] = 'X'; }},
      {"header size 64", [](BmpLayout& s) { s.headerSize = 64; }, nullptr},
      {"planes 2", [](BmpLayout& s) { s.planes = 2; }, nullptr},
      {"depth 2", [](BmpLayout& s) { s.depth = 2; }, nullptr},
      {"depth 0", [](BmpLayout& s) { s.depth = 0; }, nullptr},
      {"compression jpeg", [](BmpLayout& s) { s.compression = 4; }, nullptr},
      {"compression 6", [](BmpLayout& s) { s.compression = 6; }, nullptr},
      {"rle8 on 24 bits", [](BmpLayout& s) { s.compression = 1; }, nullptr},
      {"rle4 on 8 bits",
       [](BmpLayout& s) {
         s.depth = 8;
         s.compression = 2;
         s.palette = {{0, 0, 0}};
       },
       nullptr},
      {"bit fields on 24 bits",
       [](BmpLayout& s) {
         s.compression = 3;
         s.bitFields = true;
       },
       nullptr},
      {"top-down rle",
       [](BmpLayout& s) {
         s.depth = 8;
         s.compression = 1;
         s.height = -4;
         s.palette = {{0, 0, 0}};
         s.data = {0, 1};
       },
       nullptr},
      {"rle without its size",
       [](BmpLayout& s) {
         s.depth = 8;
         s.compression = 1;
         s.palette = {{0, 0, 0}};
         s.data = {0, 1};
         // Run-length data has no length that follows from width and height, so the file must
         // state it.
         s.sizeImage = 0;
       },
       nullptr},
      {"rle size past the end",
       [](BmpLayout& s) {
         s.depth = 8;
         s.compression = 1;
         s.palette = {{0, 0, 0}};
         s.data = {0, 1};
         s.sizeImage = 3;
       },
       nullptr},
      {"width 0", [](BmpLayout& s) { s.width = 0; }, nullptr},
      {"negative width", [](BmpLayout& s) { s.width = -4; }, nullptr},
      {"height 0", [](BmpLayout& s) { s.height = 0; }, nullptr},
      {"height INT_MIN", [](BmpLayout& s) { s.height = INT32_MIN; }, nullptr},
      {"100000 x 100000", [](BmpLayout& s) { s.width = s.height = 100000; }, nullptr},
      {"100000 x 100000 rle",
       [](BmpLayout& s) {
         // The product is 10^10 pixels, more than 32 bits can hold.
         s.width = s.height = 100000;
         s.depth = 8;
         s.compression = 1;
         s.palette = {{0, 0, 0}};
         s.data = {0, 1};
       },
       nullptr},
      {"20000 x 20000 rle (pixel cap)",
       [](BmpLayout& s) {
         // 4 * 10^8 pixels still fit into 32 bits, and two bytes of run-length data are legal for
         // any size, so only a limit on the pixel count can refuse this file.
         s.width = s.height = 20000;
         s.depth = 8;
         s.compression = 1;
         s.palette = {{0, 0, 0}};
         s.data = {0, 1};
       },
       nullptr},
      {"height larger than the data", [](BmpLayout& s) { s.height = 5; }, nullptr},
      {"offset past the end", nullptr, [](auto& f) { test::PutLe(f, 10, 1000, 4); }},
      {"offset moves the data past the end", nullptr, [](auto& f) { test::PutLe(f, 10, 60, 4); }},
      {"colour table past the end",
       [](BmpLayout& s) {
         s.depth = 8;
         s.width = 1;
         s.height = 1;
         // 200 entries would take 800 bytes, but the pixel offset of 58 leaves room for a single
         // one after 54 bytes of headers.
         s.clrUsed = 200;
         s.palette = {{0, 0, 0}};
         s.data = {0, 0, 0, 0};
         s.offBits = 58;
       },
       nullptr},
      {"huge colour count on 24 bits",
       [](BmpLayout& s) {
         // Pixels of 24 bits need no colour table, yet the count is still checked. Multiplied by 4
         // it exceeds 32 bits, so the table size must be computed in a wider type.
         s.clrUsed = 0xFFFFFFFF;
         s.offBits = 54;
       },
       nullptr},
      {"bit-field masks cut off",
       [](BmpLayout& s) {
         s.depth = 16;
         s.compression = 3;
         s.data.clear();
         s.offBits = 54;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout s = base();
    if (c.change) c.change(s);
    auto file = BuildBmp(s);
    if (c.patch) c.patch(file);
    CBitmapImage img;
    EXPECT_EQ(img.LoadFromMemory(file), BitmapLoadResult::kNotLoadable);
    EXPECT_FALSE(img.IsLoaded());
  }
  // Every truncation of a valid file fails.
  const auto full = BuildBmp(base());
  // Makes sure that the whole file loads; otherwise the loop below would pass without proving
  // anything about truncation.
  ASSERT_EQ(MustLoad(full).Source().width, 4);
  // Starts with an empty span and ends one byte short of the full file.
  for (std::size_t n = 0; n < full.size(); ++n) {
    CBitmapImage img;
    EXPECT_EQ(img.LoadFromMemory(std::span(full.data(), n)), BitmapLoadResult::kNotLoadable) << n;
  }
}

TEST(BitmapImage, RotationTurnsCounterClockwise) {
  // 3 wide, 2 high; top row "#..", bottom row "..#".
  BmpLayout s;
  s.depth = 1;
  s.width = 3;
  s.height = 2;
  s.palette = {{255, 255, 255}, {0, 0, 0}};
  // The bottom row comes first in the file: 0x20 is "..#", 0x80 is "#..".
  s.data = {0x20, 0, 0, 0, 0x80, 0, 0, 0};
  CBitmapImage img = MustLoad(BuildBmp(s));
  img.Rotate();
  const MonoImage& r = img.RotatedImage();
  ASSERT_EQ(r.width, 2);
  ASSERT_EQ(r.height, 3);
  EXPECT_EQ(&img.Current(), &r);
  // Pixel at column i, memory row j = source column j, memory row H-1-i.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r.Bit(i, j), img.Source().Bit(j, 1 - i)) << i << "," << j;
  // The top edge becomes the left edge: the top-left black pixel is now at
  // the bottom left.
  EXPECT_TRUE(r.Bit(0, 0));
  // The bottom-right pixel, source column 2 in row 0, moves to column 1 of the top row.
  EXPECT_TRUE(r.Bit(1, 2));
  EXPECT_EQ(img.Polarity(), 1);
}

TEST(BitmapImage, LoadsFilesAndSetsThePolarityOfTheContext) {
  const std::string path = testing::TempDir() + "qx_bitmap_image_test.bmp";
  BmpLayout s;
  s.depth = 1;
  s.palette = {{0, 0, 0}, {255, 255, 255}};
  s.data = {0x80, 0, 0, 0};
  test::WriteFile(path, BuildBmp(s));
  Context ctx;
  // Neither 0 nor 1, so the check below proves that Load stored the value.
  ctx.scratch.bitmapPolarity = 7;
  CBitmapImage img;
  ASSERT_EQ(img.Load(ctx, path), BitmapLoadResult::kLoaded);
  EXPECT_EQ(ctx.scratch.bitmapPolarity, 0);
  EXPECT_TRUE(img.Source().Bit(0, 0));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // The same object is used again on purpose: a failed load must also drop the image loaded
  // before.
  EXPECT_EQ(img.Load(ctx, path), BitmapLoadResult::kNotLoadable);
  EXPECT_FALSE(img.IsLoaded());
}

}  // namespace
}  // namespace qx::conv
