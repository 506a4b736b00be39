#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "qx/testing/bmp_builder.h"
#include "raster.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Code(const Bytes& row) {
  Bytes out(RunLengthBound(row.size()));
  out.resize(RunLengthCodeRow(row.data(), row.size(), out.data()));
  return out;
}


TEST(RunLength, CodesRowsAsThePrinterReadsThem) {
  struct Case {
    Bytes row;
    Bytes coded;
  };
  const Case cases[] = {
      {Bytes(10, 0x00), {0xF7, 0x00}},
      {{0x01, 0x02, 0x03, 0x03}, {0x02, 0x01, 0x02, 0x03, 0x00, 0x03}},
      {Bytes(130, 0x5A), {0x80, 0x5A, 0x00, 0x5A}},
      {Bytes(129, 0x00), {0x80, 0x00}},
      {{0x07}, {0x00, 0x07}},
      {{}, {}},
      {{0x01, 0x01, 0x02}, {0xFF, 0x01, 0x00, 0x02}},
  };
  for (const Case& c : cases) EXPECT_EQ(Code(c.row), c.coded);
  // A literal stops at 128 bytes.
  Bytes alternating(300);
  for (std::size_t i = 0; i < alternating.size(); ++i) alternating[i] = static_cast<std::uint8_t>(i);
  const Bytes coded = Code(alternating);
  EXPECT_EQ(coded[0], 0x7F);
  EXPECT_EQ(coded[129], 0x7F);
  EXPECT_EQ(coded[258], 300 - 257);
  EXPECT_EQ(coded.size(), 300u + 3);
  // Literals that end on the first byte of a pair: two bytes become three.
  Bytes pairs = {0x01};
  for (std::uint8_t b = 2; pairs.size() < 104; ++b) pairs.insert(pairs.end(), {b, b});
  pairs.resize(104);
  const Bytes worst = Code(pairs);
  EXPECT_EQ(worst.size(), 156u);
  EXPECT_LE(worst.size(), RunLengthBound(pairs.size()));
  EXPECT_EQ(test::DecodeRunLength(worst), pairs);
}

TEST(RunLength, RandomRowsSurviveTheRoundTripWithinTheBound) {
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    Bytes row(rng() % 1100);
    const unsigned alphabet = 1 + rng() % 4;  // few symbols give runs
    for (auto& b : row) b = static_cast<std::uint8_t>(rng() % alphabet * 0x55);
    if (n % 3 == 0) {
      // Pairs after single bytes, the costliest shape.
      for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>((i + 1) / 2 + rng() % 2 * (i % 5 == 0));
    }
    const Bytes coded = Code(row);
    ASSERT_LE(coded.size(), RunLengthBound(row.size()));
    ASSERT_EQ(test::DecodeRunLength(coded), row);
  }
}

TEST(RunLength, RowsAreCodedOneAfterTheOther) {
  const Bytes rows = {0, 0, 0, 0, 1, 2, 3, 3};
  Bytes out(16);
  out.resize(RunLengthCodeRows(rows.data(), 4, 2, out.data()));
  EXPECT_EQ(out, (Bytes{0xFD, 0x00, 0x02, 0x01, 0x02, 0x03, 0x00, 0x03}));
}

MonoImage Image(std::initializer_list<const char*> rowsBottomUp) {
  MonoImage img;
  img.Reset(static_cast<std::int32_t>(std::strlen(*rowsBottomUp.begin())),
            static_cast<std::int32_t>(rowsBottomUp.size()));
  int y = 0;
  for (const char* r : rowsBottomUp) {
    for (int x = 0; r[x] != 0; ++x)
      if (r[x] == '1') img.SetBit(x, y);
    ++y;
  }
  return img;
}

// Row i of an image raster is column i; bit j is memory row j.
TEST(ImageRaster, RowsAreColumnsFromTheBottomPixelUp) {
  const MonoImage img = Image({"100", "010", "011"});  // memory rows 0..2
  // Polarity 1: 1-bits printed. 3 columns -> rows; 3 bits each; row length 2.
  EXPECT_EQ(BuildImageRaster(img, 1, 3, 3), (Bytes{0x80, 0, 0x60, 0, 0x20, 0}));
  // Polarity 0 prints the 0-bits; bits past the height and rows past the
  // width are 0.
  EXPECT_EQ(BuildImageRaster(img, 0, 5, 4), (Bytes{0x60, 0, 0x80, 0, 0xC0, 0, 0, 0}));
  // Fewer bits and rows than the image: cut.
  EXPECT_EQ(BuildImageRaster(img, 1, 1, 2), (Bytes{0x80, 0, 0x00, 0}));
  EXPECT_TRUE(BuildImageRaster(img, 1, -3, 0).empty());
  EXPECT_EQ(BuildImageRaster(img, 1, 0, 2).size(), 0u);
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(ImageRaster, BlockEntersItsPositionIntoTheIndexEntry) {
  const std::string path = testing::TempDir() + "qx_raster_block_test.bin";
  Context ctx;
  ctx.scratch.bitmapPolarity = 1;
  const MonoImage img = Image({"11", "11"});
  {
    CDownloadWriter out(path, true);
    out.Begin();
    out.WriteDword(0);  // the raster-position field of image 0, at 128
    ctx.scratch.imagePositions[0] = 128;
    out.WriteWord(0);
    out.WriteWord(0);
    // p0..p3 = 0, 19, 2, 0: 20 bits per row (4 bytes), 3 rows.
    ASSERT_TRUE(WriteRasterBlock(ctx, img, 0, 19, 2, 0, out, 0));
    // An image without an entry writes its block only.
    ASSERT_TRUE(WriteRasterBlock(ctx, img, 5, 0, 5, 0, out, 1));
    // Index 1000 and above have no entry.
    ASSERT_TRUE(WriteRasterBlock(ctx, img, 0, 0, 0, 0, out, 1000));
    out.Close();
  }
  const Bytes f = ReadAll(path);
  const Bytes expected = {136, 0, 0, 0, 0, 0, 0, 0,
                          // rows C0 00 00 00 (the literal takes the first 00 of
                          // the following pair), C0 00 00 00, 00 00 00 00
                          0x01, 0xC0, 0x00, 0xFF, 0x00, 0x01, 0xC0, 0x00, 0xFF, 0x00, 0xFD, 0x00,
                          // 1 row of 1 bit
                          0x01, 0x80, 0x00,
                          // 1 row of 1 bit
                          0x01, 0x80, 0x00};
  ASSERT_EQ(f.size(), 128 + expected.size());
  EXPECT_EQ(Bytes(f.begin() + 128, f.end()), expected);
  EXPECT_EQ(ctx.lastError, kNoError);
  (void)std::remove(path.c_str());
}

TEST(ImageRaster, BlockSizeIsCappedAt832BitsAnd7992Rows) {
  const std::string path = testing::TempDir() + "qx_raster_block_cap.bin";
  Context ctx;
  ctx.scratch.bitmapPolarity = 1;
  const MonoImage img = Image({"1"});
  {
    CDownloadWriter out(path, true);
    ASSERT_TRUE(WriteRasterBlock(ctx, img, -10, 5000, 9000, 0, out, 5));
    out.Close();
  }
  const Bytes f = ReadAll(path);
  // Row 0: 0x80 then 103 zero bytes; then 7991 rows of 104 zero bytes.
  Bytes expected = {0x01, 0x80, 0x00, 0x9B, 0x00};
  for (int i = 0; i < 7991; ++i) expected.insert(expected.end(), {0x99, 0x00});
  EXPECT_EQ(f, expected);
  (void)std::remove(path.c_str());
}

}  // namespace
}  // namespace qx::conv
