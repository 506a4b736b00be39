#include "raster.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace qx::conv {
namespace {

// Number of bytes equal to row[0] from row[0] on, at most `limit`.
inline std::size_t CountRun(const std::uint8_t* row, std::size_t limit) {
  const std::uint8_t b = row[0];
  if (limit < 2 || row[1] != b) return 1;
  std::size_t n = 2;
  // Compare eight bytes at a time while they can all be looked at.
  const std::uint64_t pattern = 0x0101010101010101ULL * b;
  while (n + 8 <= limit) {
    std::uint64_t v;
    std::memcpy(&v, row + n, 8);
    if (v != pattern) break;
    n += 8;
  }
  while (n < limit && row[n] == b) ++n;
  return n;
}

// Length of a literal starting at row[0]: 1 plus the following bytes that
// differ from their predecessor, at most `limit`.
inline std::size_t LiteralLength(const std::uint8_t* row, std::size_t limit) {
  // Short literals are the common case: look at the first bytes one by one.
  std::size_t n = 1;
  const std::size_t first = std::min<std::size_t>(limit, 8);
  while (n < first && row[n] != row[n - 1]) ++n;
  if (n < first || n == limit) return n;
  // Then eight neighbour pairs at a time: a zero byte of (next ^ previous) marks
  // the first byte equal to its predecessor.
  constexpr std::uint64_t kLow = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  while (n + 8 <= limit) {
    std::uint64_t next, previous;
    std::memcpy(&next, row + n, 8);
    std::memcpy(&previous, row + n - 1, 8);
    const std::uint64_t d = next ^ previous;
    const std::uint64_t zero = (d - kLow) & ~d & kHigh;
    if (zero != 0) {
      // The lowest flagged byte is exact (little-endian: the first in memory).
      if constexpr (std::endian::native == std::endian::little)
        return n + static_cast<std::size_t>(std::countr_zero(zero) / 8);
      break;
    }
    n += 8;
  }
  while (n < limit && row[n] != row[n - 1]) ++n;
  return n;
}

}  // namespace

std::size_t RunLengthCodeRow(const std::uint8_t* row, std::size_t length, std::uint8_t* out) {
  std::uint8_t* o = out;
  std::size_t p = 0;
  while (p < length) {
    const std::size_t left = length - p;
    std::size_t n = CountRun(row + p, std::min<std::size_t>(left, 129));
    if (n >= 2) {
      *o++ = static_cast<std::uint8_t>(257 - n);  // 1 - n as a signed byte
      *o++ = row[p];
      p += n;
      continue;
    }
    // A literal: up to 128 bytes, ending before a byte equal to its
    // predecessor (that pair starts the next run).
    n = LiteralLength(row + p, std::min<std::size_t>(left, 128));
    *o++ = static_cast<std::uint8_t>(n - 1);
    std::memcpy(o, row + p, n);
    o += n;
    p += n;
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t RunLengthCodeRows(const std::uint8_t* rows, std::size_t length, std::size_t count,
                              std::uint8_t* out) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += RunLengthCodeRow(rows + i * length, length, out + total);
  return total;
}

std::vector<std::uint8_t> BuildImageRaster(const MonoImage& image, std::int32_t polarity, std::int32_t bits,
                                           std::int32_t rows) {
  bits = std::max(bits, 0);
  rows = std::max(rows, 0);
  const std::size_t r = RasterRowBytes(bits);
  std::vector<std::uint8_t> raster(r * static_cast<std::size_t>(rows), 0);
  const std::int32_t columns = std::min(rows, image.width);
  const std::int32_t height = std::min(bits, image.height);
  const std::uint8_t flip = polarity != 0 ? 0x00 : 0xFF;
  for (std::int32_t j = 0; j < height; ++j) {
    const std::uint8_t* src = image.Row(j);
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (j & 7));
    std::uint8_t* column = raster.data() + (j >> 3);
    for (std::int32_t i = 0; i < columns; ++i) {
      const std::uint8_t b = static_cast<std::uint8_t>(src[i >> 3] ^ flip);
      if ((b << (i & 7)) & 0x80) column[static_cast<std::size_t>(i) * r] |= mask;
    }
  }
  return raster;
}

bool WriteRasterBlock(Context& ctx, const MonoImage& image, std::int32_t p0, std::int32_t p1, std::int32_t p2,
                      std::int32_t p3, CDownloadWriter& out, std::size_t imageIndex) {
  const std::int32_t bits = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(p1) - p3 + 1, 0, kMaxRasterBits));
  const std::int32_t rows = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(p2) - p0 + 1, 0, kMaxRasterRows));
  const std::size_t r = RasterRowBytes(bits);
  std::vector<std::uint8_t> raster, coded;
  std::size_t codedSize = 0;
  try {
    raster = BuildImageRaster(image, ctx.scratch.bitmapPolarity, bits, rows);
    coded.resize(RunLengthBound(r) * static_cast<std::size_t>(rows));
    codedSize = RunLengthCodeRows(raster.data(), r, static_cast<std::size_t>(rows), coded.data());
  } catch (const std::bad_alloc&) {
    ctx.Fail(kOutOfMemory);
    return false;
  }
  const std::int64_t position = out.Position();
  if (imageIndex < kMaxIndexedObjects && ctx.scratch.imagePositions[imageIndex] != 0) {
    out.Seek(ctx.scratch.imagePositions[imageIndex]);
    out.WriteDword(static_cast<std::uint32_t>(position));
    out.Seek(position);
  }
  out.WriteBytes(std::span<const std::uint8_t>(coded.data(), codedSize));
  return true;
}

}  // namespace qx::conv
