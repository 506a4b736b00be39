#include "raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace qx::conv {
namespace {

// The coder's decisions all ask one question: which bytes of the row equal
// the byte before them. The answers for a window of the row are worked out
// first, eight bytes per step, as one bit per position; runs and literals
// are then measured by searching those bits.
class EqualNeighbours {
 public:
  // Positions covered by one window; a decision looks at most 130
  // positions ahead, so a new window starts before that reaches the end.
  static constexpr std::size_t kWindow = 1024;
  static constexpr std::size_t kLookAhead = 130;

  EqualNeighbours(const std::uint8_t* row, std::size_t length) : row_(row), length_(length) { Fill(0); }

  // Makes the window start at `position` when fewer than kLookAhead
  // positions of the row are left in it.
  void Reach(std::size_t position) {
    if (position + kLookAhead > base_ + kWindow && base_ + kWindow < length_) Fill(position);
  }

  // First position in [from, limit) whose byte equals its predecessor
  // (wanted = true) or differs from it (false), or limit. Both lie inside
  // the window; positions past the row count as differing.
  std::size_t Next(std::size_t from, std::size_t limit, bool wanted) const {
    std::size_t i = from - base_;
    const std::size_t stop = limit - base_;
    const std::uint64_t flip = wanted ? 0 : ~std::uint64_t{0};
    std::size_t word = i / 64;
    std::uint64_t w = (bits_[word] ^ flip) >> (i % 64);
    while (w == 0) {
      i = ++word * 64;
      if (i >= stop) return limit;
      w = bits_[word] ^ flip;
    }
    return std::min(base_ + i + static_cast<std::size_t>(std::countr_zero(w)), limit);
  }

 private:
  void Fill(std::size_t base) {
    base_ = base;
    bits_.fill(0);
    const std::size_t end = std::min(length_, base + kWindow);
    std::size_t i = std::max<std::size_t>(base, 1);
    // Eight positions per step: a zero byte of (bytes ^ previous bytes)
    // marks an equal pair; the eight marks are gathered into one byte.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kGather = 0x0102040810204080ULL;
    for (; i + 8 <= end; i += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, row_ + i, 8);
      std::memcpy(&b, row_ + i - 1, 8);
      if constexpr (std::endian::native == std::endian::big) {
        a = __builtin_bswap64(a);
        b = __builtin_bswap64(b);
      }
      const std::uint64_t x = a ^ b;
      const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
      const std::uint64_t marks = ((zero >> 7) * kGather) >> 56;
      const std::size_t at = i - base;
      bits_[at / 64] |= marks << (at % 64);
      if (at % 64 > 56) bits_[at / 64 + 1] |= marks >> (64 - at % 64);
    }
    for (; i < end; ++i)
      if (row_[i] == row_[i - 1]) bits_[(i - base) / 64] |= std::uint64_t{1} << ((i - base) % 64);
  }

  const std::uint8_t* row_;
  std::size_t length_;
  std::size_t base_ = 0;
  std::array<std::uint64_t, kWindow / 64 + 1> bits_{};  // one spare word of zeros
};

// Copies a literal of n (1..128) bytes with fixed-size moves only.
inline std::uint8_t* CopyLiteral(std::uint8_t* o, const std::uint8_t* src, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) std::memcpy(o + i, src + i, 8);
  if (n - i >= 4) {
    std::memcpy(o + i, src + i, 4);
    i += 4;
  }
  if (n - i >= 2) {
    std::memcpy(o + i, src + i, 2);
    i += 2;
  }
  if (i < n) o[i] = src[i];
  return o + n;
}

}  // namespace

std::size_t RunLengthCodeRow(const std::uint8_t* row, std::size_t length, std::uint8_t* out) {
  std::uint8_t* o = out;
  if (length == 0) return 0;
  EqualNeighbours equal(row, length);
  std::size_t p = 0;
  while (p < length) {
    equal.Reach(p);
    const std::size_t left = length - p;
    if (left >= 2 && row[p + 1] == row[p]) {
      // A run: the byte and up to 128 more equal to it.
      const std::size_t n = equal.Next(p + 1, p + std::min<std::size_t>(left, 129), false) - p;
      *o++ = static_cast<std::uint8_t>(257 - n);  // 1 - n as a signed byte
      *o++ = row[p];
      p += n;
      continue;
    }
    // A literal: up to 128 bytes, ending before a byte equal to its
    // predecessor (that pair starts the next run).
    const std::size_t n = equal.Next(p + 1, p + std::min<std::size_t>(left, 128), true) - p;
    *o++ = static_cast<std::uint8_t>(n - 1);
    o = CopyLiteral(o, row + p, n);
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
