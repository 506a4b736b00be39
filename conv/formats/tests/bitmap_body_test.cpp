/*
 * Checks how an image is cut to the size limits and written as a body: an 8-byte header with width
 * and height, then run-length coded rows. Images are filled through SetBit, where row 0 is the
 * bottom, and the coded rows are decoded again from offset 8, so expected rows can be given as
 * plain bytes.
 */
#include "bitmap_body.h"

#include <gtest/gtest.h>

#include <vector>

#include "qx/testing/bmp_builder.h"
#include "raster.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BitmapBody, ClampsToThePrinterLimits) {
  struct Case {
    std::int32_t w, h, bits, rows;
  };
  // One side may keep up to 7992 while the other is held to 832. At the limit the width decides:
  // 7992 x 7992 keeps its width and loses rows, but 7993 x 7992 becomes 832 x 7992.
  const Case cases[] = {
      {17, 5, 17, 5},          {9000, 100, 832, 100},   {9000, 9000, 7992, 832}, {100, 1000, 100, 832},
      {7992, 7992, 7992, 832}, {7993, 7992, 832, 7992}, {832, 832, 832, 832},
  };
  for (const Case& c : cases) {
    const BitmapBodySize s = ClampBitmapBody(c.w, c.h);
    EXPECT_EQ(s.bits, c.bits) << c.w << "x" << c.h;
    EXPECT_EQ(s.rows, c.rows) << c.w << "x" << c.h;
  }
}

MonoImage Image(std::int32_t w, std::int32_t h) {
  MonoImage img;
  img.Reset(w, h);
  return img;
}

// A 17 x 5 image: rows of 4 bytes, the top image row first.
TEST(BitmapBody, WritesTheTopRowFirstWithPrintedBitsSet) {
  MonoImage img = Image(17, 5);
  img.SetBit(0, 4);   // top-left
  img.SetBit(16, 0);  // bottom-right
  for (std::int32_t polarity : {1, 0}) {
    const Bytes body = BuildBitmapBody(img, polarity);
    ASSERT_GE(body.size(), 8u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{0, 0, 17, 0, 0, 0, 5, 0}));
    Bytes expected(20, 0);
    // Memory row 4 is written first, so its column 0 lands in byte 0. Row 0 is written last, and
    // column 16 is its byte 2: 4 * 4 + 2 = 18.
    expected[0] = 0x80;
    expected[4 * 4 + 2] = 0x80;
    if (polarity == 0) {
      // 0-bits are printed: every bit of the 17 flips, bits past them stay 0.
      for (std::size_t r = 0; r < 5; ++r) {
        expected[4 * r] ^= 0xFF;
        expected[4 * r + 1] ^= 0xFF;
        expected[4 * r + 2] ^= 0x80;
      }
    }
    EXPECT_EQ(test::DecodeRunLength(body, 8), expected) << polarity;
  }
  // The exact coding of the polarity-1 body.
  EXPECT_EQ(BuildBitmapBody(img, 1), (Bytes{0,    0,    17,   0,    0,    0,    5, 0,  //
                                            0x01, 0x80, 0x00, 0xFF, 0x00,              // 80 00 00 00
                                            0xFD, 0x00, 0xFD, 0x00, 0xFD, 0x00,        // three empty rows
                                            0xFF, 0x00, 0x01, 0x80, 0x00}));           // 00 00 80 00
}

// 100 x 1000: the bottom 832 rows, the topmost of them first.
TEST(BitmapBody, ClampedHeightKeepsTheBottomRows) {
  MonoImage img = Image(100, 1000);
  img.SetBit(3, 831);  // top of the kept rows
  img.SetBit(5, 832);  // cut off
  img.SetBit(7, 0);    // bottom row
  const Bytes body = BuildBitmapBody(img, 1);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{0, 0, 100, 0, 0, 0, 0x40, 0x03}));
  const Bytes rows = test::DecodeRunLength(body, 8);
  // 100 bits need 13 bytes; rows are padded to an even length, hence 14.
  ASSERT_EQ(rows.size(), 14u * 832);
  EXPECT_EQ(rows[0], 0x10);
  EXPECT_EQ(rows[std::size_t{14} * 831], 0x01);
  std::size_t set = 0;
  for (auto b : rows) set += b != 0;
  EXPECT_EQ(set, 2u);
}

TEST(BitmapBody, WideImagesKeepTheirLeftBits) {
  MonoImage img = Image(9000, 2);
  img.SetBit(831, 1);
  img.SetBit(832, 1);
  const Bytes body = BuildBitmapBody(img, 1);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{0, 0, 0x40, 0x03, 0, 0, 2, 0}));
  const Bytes rows = test::DecodeRunLength(body, 8);
  ASSERT_EQ(rows.size(), 2u * 104);
  // 831 = 103 * 8 + 7, so the last kept column is the lowest bit of byte 103.
  EXPECT_EQ(rows[103], 0x01);
}

}  // namespace
}  // namespace qx::conv
