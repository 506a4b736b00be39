#pragma once
// The body of a bitmap download file: four words (0, the width in bits, 0,
// the height in rows), then the rows, run-length coded.
#include <array>
#include <cstddef>
#include <cstdint>

#include "decode.h"

namespace qx::conv::decode {

struct BitmapBody {
  bool tooShort = false;  // fewer than four words
  std::array<std::uint16_t, 4> w{};
  std::size_t Bits() const { return w[1]; }
  std::size_t Rows() const { return w[3]; }
  std::size_t rowBytes = 0;  // 2 * ceil(bits / 16)
  std::size_t want = 0;      // rowBytes * rows, what the rows should decode to
  Bytes coded;               // the coded rows (a view into the body)
  RunLengthDecoded raster;   // decoded up to `want` bytes (at most kMaxDecoded)
};

BitmapBody DecodeBitmapBody(Bytes body);

}  // namespace qx::conv::decode
