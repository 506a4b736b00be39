#pragma once
// One-bit rasters for the printer: rows of 2 * ceil(bits / 16) bytes, most
// significant bit first, 1 = printed dot; each row run-length coded on its
// own (a control byte 0..127 copies the next c + 1 bytes, a control byte
// 128..255 repeats the next byte 257 - c times).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap_image.h"
#include "context.h"
#include "download_writer.h"

namespace qx::conv {

// Largest raster row length in bits and largest number of rows of a
// template image (832 dots across the head, 7992 along the feed).
inline constexpr std::int32_t kMaxRasterBits = 832;
inline constexpr std::int32_t kMaxRasterRows = 7992;

// Bytes of a raster row of `bits` bits.
constexpr std::size_t RasterRowBytes(std::int32_t bits) {
  return bits <= 0 ? 0 : 2 * ((static_cast<std::size_t>(bits) + 15) / 16);
}

// Largest coded size of one row of `length` bytes. A literal is at least two
// bytes long unless it is the row's last byte, and its last byte may start a
// following run, so a row can grow by half: 01 02 02 03 03 ... codes every
// two bytes into three.
inline std::size_t RunLengthBound(std::size_t length) {
  return length == 0 ? 0 : length + (length + 1) / 2 + 1;
}

// Codes one row into `out` (room for RunLengthBound(length) bytes); returns
// the number of bytes produced. Bytes of that room past the ones produced
// may be overwritten.
std::size_t RunLengthCodeRow(const std::uint8_t* row, std::size_t length, std::uint8_t* out);
// Codes `count` rows of `length` bytes, one after the other.
std::size_t RunLengthCodeRows(const std::uint8_t* rows, std::size_t length, std::size_t count,
                              std::uint8_t* out);

// The raster of a template image: row i is image column i, bit j of a row is
// memory row j (the bottom pixel of the column first); rows past the image's
// width and bits past its height are 0. `bits` and `rows` are used as given
// (0 when negative).
std::vector<std::uint8_t> BuildImageRaster(const MonoImage& image, std::int32_t polarity, std::int32_t bits,
                                           std::int32_t rows);

// Writes the raster block of a template image sized by the placement numbers
// p0..p3 (bits per row p1 - p3 + 1, at most 832; rows p2 - p0 + 1, at most
// 7992), after entering its file position into the index entry of image
// `imageIndex` (0-based) when the image-position table holds one. Uses the
// polarity of the image loaded last. False with last error 4 when a buffer
// cannot be obtained; nothing is written then.
bool WriteRasterBlock(Context& ctx, const MonoImage& image, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                      std::int32_t p3, CDownloadWriter& out, std::size_t imageIndex);

}  // namespace qx::conv
