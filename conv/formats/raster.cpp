#include "raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace qx::conv {
namespace {

// Number of bytes equal to row[0] from row[0] on, at most `limit` (>= 2,
// row[1] == row[0]).
inline std::size_t CountRun(const std::uint8_t* row, std::size_t limit) {
  const std::uint8_t b = row[0];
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

// Where literals end: the bytes of the row equal to the byte before them.
// They are worked out for a window of the row at a time, eight bytes per
// step, as one bit per position, and found by searching those bits.
class EqualNeighbours {
 public:
  // Positions covered by one window; a literal looks at most 128 positions
  // ahead, so a new window starts before that reaches the end.
  static constexpr std::size_t kWindow = 1024;
  static constexpr std::size_t kLookAhead = 130;

  EqualNeighbours(const std::uint8_t* row, std::size_t length) : row_(row), length_(length) {}

  // Makes the window hold [position, position + kLookAhead) or the rest of
  // the row.
  void Cover(std::size_t position) {
    if (!filled_ || (position + kLookAhead > base_ + kWindow && base_ + kWindow < length_)) Fill(position);
  }

  // The bits of positions [from, from + 64): bit k tells whether byte
  // from + k equals the one before it; positions past the row read 0. The
  // window covers `from` with kLookAhead - 1 positions to spare (Cover).
  std::uint64_t Bits(std::size_t from) const {
    const std::size_t i = from - base_;
    const std::size_t shift = i % 64;
    std::uint64_t w = bits_[i / 64] >> shift;
    if (shift != 0) w |= bits_[i / 64 + 1] << (64 - shift);
    return w;
  }

  // First position in [from, limit) whose byte equals its predecessor, or
  // limit; the window covers `from` (Cover) and limit <= from + 128.
  std::size_t NextEqual(std::size_t from, std::size_t limit) const {
    if (from >= limit) return limit;
    std::size_t i = from - base_;
    const std::size_t stop = limit - base_;
    std::size_t index = i / 64;
    std::uint64_t w = bits_[index] >> (i % 64);
    while (w == 0) {
      i = ++index * 64;
      if (i >= stop) return limit;
      w = bits_[index];
    }
    return std::min(base_ + i + static_cast<std::size_t>(std::countr_zero(w)), limit);
  }

 private:
  void Fill(std::size_t base) {
    filled_ = true;
    base_ = base;
    const std::size_t count = std::min(length_ - base, kWindow);
    // Eight positions per step: a zero byte of (bytes ^ previous bytes)
    // marks an equal pair; the eight marks are gathered into one byte.
    // Position 0 of the row and a last group of fewer than eight go one
    // by one. Bits past the row stay 0.
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kGather = 0x0102040810204080ULL;
    for (std::size_t k = 0; k * 64 < count; ++k) {
      std::uint64_t word = 0;
      for (std::size_t g = 0; g < 64 && k * 64 + g < count; g += 8) {
        const std::size_t at = k * 64 + g;
        const std::size_t pos = base + at;
        if (pos >= 1 && at + 8 <= count) {
          std::uint64_t a, b;
          std::memcpy(&a, row_ + pos, 8);
          std::memcpy(&b, row_ + pos - 1, 8);
          if constexpr (std::endian::native == std::endian::big) {
            a = __builtin_bswap64(a);
            b = __builtin_bswap64(b);
          }
          const std::uint64_t x = a ^ b;
          const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
          word |= (((zero >> 7) * kGather) >> 56) << g;
        } else {
          for (std::size_t j = 0; j < 8 && at + j < count; ++j)
            if (pos + j >= 1 && row_[pos + j] == row_[pos + j - 1]) word |= std::uint64_t{1} << (g + j);
        }
      }
      bits_[k] = word;
    }
    // Two words of zeros after the last, for reads that reach past it.
    const std::size_t words = (count + 63) / 64;
    bits_[words] = bits_[words + 1] = 0;
  }

  const std::uint8_t* row_;
  std::size_t length_;
  bool filled_ = false;
  std::size_t base_ = 0;
  std::array<std::uint64_t, kWindow / 64 + 2> bits_;  // filled as far as the window reaches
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

// Codes the literals that start at p and at each position p + k + 1 for a
// set bit k of `marks` (each ends where the next starts; the last set bit
// ends the last one). Returns how many positions they took.
template <bool kChecked>
inline std::size_t EmitLiterals(std::uint64_t marks, const std::uint8_t* row, std::size_t p,
                                std::size_t length, std::uint8_t*& o, const std::uint8_t* room) {
  std::size_t start = p;
  std::size_t used = 0;
  do {
    used = 1 + static_cast<unsigned>(__builtin_ctzll(marks));
    marks &= marks - 1;
    const std::size_t end = p + used;
    const std::size_t count = end - start;  // 1..63
    *o++ = static_cast<std::uint8_t>(count - 1);
    if (count <= 8 && (!kChecked || (length - start >= 8 && room - o >= 8))) {
      std::memcpy(o, row + start, 8);
      o += count;
    } else {
      o = CopyLiteral(o, row + start, count);
    }
    start = end;
  } while (marks != 0);
  return used;
}

}  // namespace

std::size_t RunLengthCodeRow(const std::uint8_t* row, std::size_t length, std::uint8_t* out) {
  std::uint8_t* o = out;
  if (length == 0) return 0;
  EqualNeighbours equal(row, length);
  // A short literal is moved as eight bytes when they lie inside the row
  // and inside the room the caller gives for the row.
  const std::uint8_t* const room = out + RunLengthBound(length);
  // `bits` holds the equal-neighbour bits of the positions after p, of
  // which `known` (at most 63) are still valid, with a set bit at position
  // `known` above them; most tokens are measured from these bits alone.
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  std::uint64_t bits = 0;
  std::size_t known = 0;
  std::size_t p = 0;
  while (p < length) {
    const std::size_t left = length - p;
    std::size_t n = 0;
    if (known == 0) {
      if (left >= 2 && row[p + 1] == row[p]) {
        // A run met without bits at hand (a blank row never needs any).
        n = CountRun(row + p, std::min<std::size_t>(left, 129));
        *o++ = static_cast<std::uint8_t>(257 - n);
        *o++ = row[p];
        p += n;
        continue;
      }
      equal.Cover(p);
      bits = equal.Bits(p + 1) | kTop;
      known = 63;
    }
    if ((bits & 1) != 0) {
      // A run: the byte and up to 128 more equal to it (bits past the row
      // are 0, so a run found in the bits ends inside the row).
      const auto ones = static_cast<std::size_t>(static_cast<unsigned>(std::countr_zero(~bits)));
      if (ones < known) {
        n = 1 + ones;
      } else {
        n = CountRun(row + p, std::min<std::size_t>(left, 129));
        known = 0;
      }
      *o++ = static_cast<std::uint8_t>(257 - n);  // 1 - n as a signed byte
      *o++ = row[p];
    } else {
      // Literals one after the other: a literal ends where a byte equals
      // its predecessor, and the next token starts there; it is a literal
      // again unless the byte after also equals it. So up to the first two
      // set bits in a row, every set bit ends one literal and starts the
      // next, and the literals come straight from the set bits.
      const std::uint64_t ends = bits & ((std::uint64_t{1} << known) - 1);
      const std::uint64_t runs = ends & (bits >> 1);  // the sentinel counts: unknown
      std::uint64_t marks = runs == 0 ? ends : ends & ((std::uint64_t{2} << __builtin_ctzll(runs)) - 1);
      if (marks != 0) {
        // With the 64 positions ahead inside the row and room for their
        // output, the copies need no checks.
        const std::size_t used = length - p >= 72 && room - o >= 112
                                     ? EmitLiterals<false>(marks, row, p, length, o, room)
                                     : EmitLiterals<true>(marks, row, p, length, o, room);
        p += used;
        bits >>= used;
        known -= used;
        continue;
      }
      // A literal: up to 128 bytes, ending before a byte equal to its
      // predecessor (that pair starts the next run).
      // Never 0: the set bit above the known ones stops the count.
      const auto zeros = static_cast<std::size_t>(static_cast<unsigned>(__builtin_ctzll(bits)));
      if (zeros < known) {
        n = std::min(1 + zeros, left);
      } else {
        equal.Cover(p);
        n = equal.NextEqual(p + 1, p + std::min<std::size_t>(left, 128)) - p;
        known = 0;
      }
      *o++ = static_cast<std::uint8_t>(n - 1);
      if (n <= 8 && left >= 8 && room - o >= 8) {
        std::memcpy(o, row + p, 8);
        o += n;
      } else {
        o = CopyLiteral(o, row + p, n);
      }
    }
    p += n;
    if (n < known) {
      bits >>= n;
      known -= n;
    } else {
      known = 0;
    }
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
