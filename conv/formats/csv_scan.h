#pragma once
// Byte searches of the CSV reader, many bytes at a time.
//
// Each search has a portable word-at-a-time form (eight bytes per step, any
// byte order) and, where the compiler offers SSE2, a sixteen-byte vector
// form. Both give the same answers; the plain names pick the faster one and
// the tests hold the two forms against each other. Nothing is read outside
// [p, end).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::conv::csvscan {

// Quote characters and carriage returns met while looking for a line feed.
struct LineCounts {
  std::size_t quotes = 0;
  std::size_t carriageReturns = 0;
};

// Word-at-a-time forms (the plain names below pick the fastest form):
// first comma or quote character in [p, end), or end;
inline const char* FindCommaOrQuoteWords(const char* p, const char* end);
// first line feed in [p, end), or end, adding the quotes and CRs before it
// to `counts`.
inline const char* FindLineFeedWords(const char* p, const char* end, LineCounts& counts);

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// Eight bytes with the first one in memory as the least significant byte,
// whatever the machine's byte order.
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Top bit of every byte of `w` equal to `c`, and no other bit. Exact for
// every byte (the carry of one byte's sum never reaches the next byte).
inline std::uint64_t MatchBytes(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ (kOnes * c);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Number of bytes flagged by a MatchBytes result.
inline std::size_t CountFlagged(std::uint64_t m) {
  return static_cast<std::size_t>(((m >> 7) * kOnes) >> 56);
}

// Flags below the lowest one of `m` (m != 0).
inline std::uint64_t BelowLowest(std::uint64_t m) { return (m & (~m + 1)) - 1; }

inline std::size_t FirstFlagged(std::uint64_t m) { return static_cast<std::size_t>(std::countr_zero(m)) / 8; }

#if defined(__SSE2__)
// Bits set in a 16-bit mask, without relying on a population-count
// instruction the target may lack.
inline std::size_t CountBits16(unsigned m) {
  m = m - ((m >> 1) & 0x5555U);
  m = (m & 0x3333U) + ((m >> 2) & 0x3333U);
  m = (m + (m >> 4)) & 0x0F0FU;
  return (m + (m >> 8)) & 0x1FU;
}

inline __m128i Load16(const char* p) {
  __m128i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline unsigned Mask16(__m128i v, __m128i c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c)));
}

inline const char* FindCommaOrQuoteVector(const char* p, const char* end) {
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  while (end - p >= 16) {
    const __m128i v = Load16(p);
    const unsigned m = Mask16(v, comma) | Mask16(v, quote);
    if (m != 0) return p + std::countr_zero(m);
    p += 16;
  }
  return FindCommaOrQuoteWords(p, end);
}

inline const char* FindLineFeedVector(const char* p, const char* end, LineCounts& counts) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = Load16(p);
    unsigned q = Mask16(v, quote);
    unsigned r = Mask16(v, cr);
    const unsigned l = Mask16(v, lf);
    if (l != 0) {
      const unsigned below = (l & (~l + 1)) - 1;
      q &= below;
      r &= below;
    }
    if (q != 0) counts.quotes += CountBits16(q);
    if (r != 0) counts.carriageReturns += CountBits16(r);
    if (l != 0) return p + std::countr_zero(l);
    p += 16;
  }
  return FindLineFeedWords(p, end, counts);
}
#endif

}  // namespace detail

inline const char* FindCommaOrQuoteWords(const char* p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t w = detail::LoadWord(p);
    const std::uint64_t m = detail::MatchBytes(w, ',') | detail::MatchBytes(w, '"');
    if (m != 0) return p + detail::FirstFlagged(m);
    p += 8;
  }
  while (p < end && *p != ',' && *p != '"') ++p;
  return p;
}

inline const char* FindLineFeedWords(const char* p, const char* end, LineCounts& counts) {
  while (end - p >= 8) {
    const std::uint64_t w = detail::LoadWord(p);
    std::uint64_t q = detail::MatchBytes(w, '"');
    std::uint64_t r = detail::MatchBytes(w, '\r');
    const std::uint64_t l = detail::MatchBytes(w, '\n');
    if (l != 0) {
      const std::uint64_t below = detail::BelowLowest(l);
      q &= below;
      r &= below;
    }
    counts.quotes += detail::CountFlagged(q);
    counts.carriageReturns += detail::CountFlagged(r);
    if (l != 0) return p + detail::FirstFlagged(l);
    p += 8;
  }
  for (; p < end && *p != '\n'; ++p) {
    if (*p == '"') ++counts.quotes;
    if (*p == '\r') ++counts.carriageReturns;
  }
  return p;
}

// The fastest forms of this build: first comma or quote; first line feed
// with the quotes and CRs before it; whether vector forms are used.
#if defined(__SSE2__)
inline const char* FindCommaOrQuote(const char* p, const char* end) {
  return detail::FindCommaOrQuoteVector(p, end);
}
inline const char* FindLineFeed(const char* p, const char* end, LineCounts& counts) {
  return detail::FindLineFeedVector(p, end, counts);
}
inline bool HasVectorForms() { return true; }
#else
inline const char* FindCommaOrQuote(const char* p, const char* end) { return FindCommaOrQuoteWords(p, end); }
inline const char* FindLineFeed(const char* p, const char* end, LineCounts& counts) {
  return FindLineFeedWords(p, end, counts);
}
inline bool HasVectorForms() { return false; }
#endif

}  // namespace qx::conv::csvscan
