#pragma once
#include <cstdint>

namespace qx {

// a * b / c with a 64-bit product, rounded to nearest with halves away from
// zero. Returns -1 for a zero divisor and for a result outside 32 bits
// (-2^31 included, as the system function does).
// Same results as the Windows function of that name.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace qx
