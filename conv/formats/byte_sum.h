#pragma once
// The sum of a run of bytes, as the download header's checksum takes it
// (modulo 2^32; the header keeps the low word).
//
// A portable word-at-a-time form and, where the compiler offers SSE2, a
// sixteen-byte vector form; ByteSum picks the faster one and the tests hold
// the two against each other.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::conv {

// Eight bytes at a time: the bytes of each word are added in four 16-bit
// lanes, which are folded into the total before they can overflow.
inline std::uint32_t ByteSumWords(const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFULL;
  std::uint32_t sum = 0;
  while (n >= 8) {
    // 128 words add at most 128 * 2 * 255 = 65280 to a lane.
    const std::size_t words = std::min<std::size_t>(n / 8, 128);
    std::uint64_t lanes = 0;
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * i, 8);
      lanes += (w & kLanes) + ((w >> 8) & kLanes);
    }
    for (int k = 0; k < 4; ++k) sum += static_cast<std::uint32_t>((lanes >> (16 * k)) & 0xFFFF);
    p += 8 * words;
    n -= 8 * words;
  }
  for (std::size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: each step adds the two 64-bit sums of absolute
// differences against zero (the sums of each half).
inline std::uint32_t ByteSumVector(const std::uint8_t* p, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  for (; n >= 16; p += 16, n -= 16) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    total = _mm_add_epi64(total, _mm_sad_epu8(v, zero));
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &total, sizeof halves);
  return static_cast<std::uint32_t>(halves[0] + halves[1]) + ByteSumWords(p, n);
}

inline std::uint32_t ByteSum(const std::uint8_t* p, std::size_t n) { return ByteSumVector(p, n); }
#else
inline std::uint32_t ByteSum(const std::uint8_t* p, std::size_t n) { return ByteSumWords(p, n); }
#endif

}  // namespace qx::conv
