#include "qx/platform/muldiv.h"

#include <limits>

namespace qx {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
  if (c == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  // Round half away from zero: add half the divisor in the direction of the
  // result's sign before the truncating division.
  std::int64_t half = (divisor < 0 ? -divisor : divisor) / 2;
  bool negative = (product < 0) != (divisor < 0);
  std::int64_t absProduct = product < 0 ? -product : product;
  std::int64_t absDivisor = divisor < 0 ? -divisor : divisor;
  std::int64_t q = (absProduct + half) / absDivisor;
  std::int64_t result = negative ? -q : q;
  // The system function treats -2^31 as out of range too, so the results
  // are symmetric: anything beyond +-(2^31 - 1) gives -1.
  if (result > std::numeric_limits<std::int32_t>::max() ||
      result < -std::numeric_limits<std::int32_t>::max()) {
    return -1;
  }
  return static_cast<std::int32_t>(result);
}

}  // namespace qx
