/*
 * Turns a monochrome image into the body of a bitmap download file and hands it to the download
 * writer. ClampBitmapBody settles the size, BuildBitmapBody copies the rows into a raster, last
 * row first, and run-length codes them behind an 8-byte size header, and WriteBitmapBody reports
 * running out of memory through the context.
 */
#include "bitmap_body.h"

#include <algorithm>
#include <new>

#include "raster.h"

namespace qx::conv {

BitmapBodySize ClampBitmapBody(std::int32_t width, std::int32_t height) {
  BitmapBodySize s{width, height};
  if (width <= kMaxRasterRows) {
    s.rows = std::min(height, kMaxRasterBits);
  } else if (height <= kMaxRasterRows) {
    s.bits = kMaxRasterBits;
  } else {
    s.bits = kMaxRasterRows;
    s.rows = kMaxRasterBits;
  }
  return s;
}

std::vector<std::uint8_t> BuildBitmapBody(const MonoImage& image, std::int32_t polarity) {
  const BitmapBodySize size = ClampBitmapBody(image.width, image.height);
  const std::size_t r = RasterRowBytes(size.bits);
  const std::size_t rows = static_cast<std::size_t>(std::max(size.rows, 0));
  std::vector<std::uint8_t> raster(r * rows, 0);
  // Bytes of source bits that belong to the row, and the mask of the last.
  const std::size_t full = static_cast<std::size_t>(size.bits) / 8;
  const int rest = size.bits % 8;
  // A polarity of 0 inverts every source bit; any other value copies the bits as they are.
  const std::uint8_t flip = polarity != 0 ? 0x00 : 0xFF;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint8_t* src = image.Row(static_cast<std::int32_t>(rows - 1 - i));
    std::uint8_t* dst = raster.data() + i * r;
    for (std::size_t k = 0; k < full; ++k) dst[k] = static_cast<std::uint8_t>(src[k] ^ flip);
    // Bits past the width stay 0 even when the image is inverted. For 11 bits, full is 1 and rest
    // is 3, so the mask is 0xE0 and keeps the top three bits.
    if (rest != 0) dst[full] = static_cast<std::uint8_t>((src[full] ^ flip) & (0xFF << (8 - rest)));
  }

  // Words 0, W, 0, H, then the coded rows (room for the worst case).
  std::vector<std::uint8_t> body(8 + std::max(2 * r, RunLengthBound(r)) * rows);
  // Low byte first: a width of 832 is stored as 0x40, 0x03.
  body[2] = static_cast<std::uint8_t>(size.bits);
  body[3] = static_cast<std::uint8_t>(size.bits >> 8);
  body[6] = static_cast<std::uint8_t>(size.rows);
  body[7] = static_cast<std::uint8_t>(size.rows >> 8);
  const std::size_t coded = RunLengthCodeRows(raster.data(), r, rows, body.data() + 8);
  body.resize(8 + coded);
  return body;
}

bool WriteBitmapBody(Context& ctx, const CBitmapImage& image, CDownloadWriter& out) {
  std::vector<std::uint8_t> body;
  try {
    // Built in full before out.Begin, so a failed allocation leaves the writer untouched.
    body = BuildBitmapBody(image.Source(), ctx.scratch.bitmapPolarity);
  } catch (const std::bad_alloc&) {
    ctx.Fail(kOutOfMemory);
    return false;
  }
  out.Begin();
  out.WriteBytes(body);
  return true;
}

}  // namespace qx::conv
