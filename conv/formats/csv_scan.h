#pragma once
// The byte searches of the CSV reader and of the database conversion, many
// bytes at a time.
//
// MarkChunks: for each 64-byte chunk, one bit per byte (bit i for byte i)
// marks the line feeds, quote characters, commas and carriage returns; the
// reader then walks these bits instead of the bytes.
// FindWord: the first place of a word in any letter case.
//
// Each has a portable word-at-a-time form (eight bytes per step, any byte
// order), a sixteen-byte SSE2 form where the compiler offers SSE2, and a
// 32-byte AVX2 form that x86-64 builds use when the processor has AVX2. All
// give the same answers; the plain names pick the fastest form here, and
// the tests hold them against the word-at-a-time forms.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qx/platform/ascii_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QX_CSV_SCAN_AVX2 1
#endif

namespace qx::conv::csvscan {

inline constexpr std::size_t kChunk = 64;

struct Masks {
  std::uint64_t lineFeeds = 0;
  std::uint64_t quotes = 0;
  std::uint64_t commas = 0;
  std::uint64_t carriageReturns = 0;

  bool operator==(const Masks&) const = default;
};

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

// The eight top bits of a MatchBytes result as bits 0 to 7: the product
// puts byte i's bit at bit 56 + i, and no two partial products meet.
inline std::uint64_t Gather(std::uint64_t m) { return ((m >> 7) * 0x0102040810204080ULL) >> 56; }

inline bool IsWordAt(const char* at, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i)
    if (text::AsciiLower(at[i]) != word[i]) return false;
  return true;
}

// Places [at, end - word.size()] one by one.
inline const char* FindWordPlainly(const char* at, const char* end, std::string_view word) {
  for (; end - at >= static_cast<std::ptrdiff_t>(word.size()); ++at)
    if (IsWordAt(at, word)) return at;
  return end;
}

// The first of the places p + i marked by bit i of `m` where `word` stands,
// or nullptr.
inline const char* WordAmong(const char* p, std::uint64_t m, std::string_view word) {
  for (; m != 0; m &= m - 1) {
    const char* at = p + std::countr_zero(m);
    if (IsWordAt(at, word)) return at;
  }
  return nullptr;
}

// The search shared by the forms: `pairs(at)` gives, for the 64 places
// from `at`, where the word's first and last letters stand (reading up to
// at + 64 + word.size() - 1); only those places are compared in full.
template <typename Pairs>
const char* FindWordBy(const char* p, const char* end, std::string_view word, Pairs pairs) {
  const std::size_t reach = kChunk + word.size() - 1;
  for (; static_cast<std::size_t>(end - p) >= reach; p += kChunk)
    if (const char* at = WordAmong(p, pairs(p), word)) return at;
  return FindWordPlainly(p, end, word);
}

}  // namespace detail

// The masks of the 8 bytes at `p`, as bits 0 to 7.
inline Masks WordMasks(const char* p) {
  const std::uint64_t w = detail::LoadWord(p);
  return Masks{detail::Gather(detail::MatchBytes(w, '\n')), detail::Gather(detail::MatchBytes(w, '"')),
               detail::Gather(detail::MatchBytes(w, ',')), detail::Gather(detail::MatchBytes(w, '\r'))};
}

// Word-at-a-time forms: the masks of the `chunks` chunks at `p`; the first
// place of `word` in [p, end) in any letter case, or end (`word` is in
// lower case, its first and last characters are letters).
inline void MarkChunksWords(const char* p, std::size_t chunks, Masks* out) {
  for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
    Masks m;
    for (std::size_t i = 0; i < kChunk / 8; ++i) {
      const Masks w = WordMasks(p + 8 * i);
      m.lineFeeds |= w.lineFeeds << (8 * i);
      m.quotes |= w.quotes << (8 * i);
      m.commas |= w.commas << (8 * i);
      m.carriageReturns |= w.carriageReturns << (8 * i);
    }
    out[k] = m;
  }
}

inline const char* FindWordWords(const char* p, const char* end, std::string_view word) {
  constexpr std::uint64_t kCase = detail::kOnes * 0x20;
  const auto first = static_cast<unsigned char>(word.front());
  const auto last = static_cast<unsigned char>(word.back());
  const std::size_t gap = word.size() - 1;
  return detail::FindWordBy(p, end, word, [&](const char* at) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < kChunk / 8; ++i) {
      const std::uint64_t a = detail::LoadWord(at + 8 * i) | kCase;
      const std::uint64_t b = detail::LoadWord(at + 8 * i + gap) | kCase;
      m |= detail::Gather(detail::MatchBytes(a, first) & detail::MatchBytes(b, last)) << (8 * i);
    }
    return m;
  });
}

#if defined(__SSE2__)
// SSE2 forms of the same.
inline void MarkChunksVector(const char* p, std::size_t chunks, Masks* out) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
    __m128i v[4];
    std::memcpy(v, p, sizeof v);
    auto bits = [&](__m128i c) {
      std::uint64_t m = 0;
      for (std::size_t i = 0; i < 4; ++i)
        m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], c))))
             << (16 * i);
      return m;
    };
    out[k] = Masks{bits(lf), bits(quote), bits(comma), bits(cr)};
  }
}

inline const char* FindWordVector(const char* p, const char* end, std::string_view word) {
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(word.front());
  const __m128i last = _mm_set1_epi8(word.back());
  const std::size_t gap = word.size() - 1;
  return detail::FindWordBy(p, end, word, [&](const char* at) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < kChunk / 16; ++i) {
      __m128i x;
      __m128i y;
      std::memcpy(&x, at + 16 * i, sizeof x);
      std::memcpy(&y, at + 16 * i + gap, sizeof y);
      const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, lower), first),
                                         _mm_cmpeq_epi8(_mm_or_si128(y, lower), last));
      m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * i);
    }
    return m;
  });
}
#endif

#if defined(QX_CSV_SCAN_AVX2)
// AVX2 forms, for processors that have it (see HasAvx2). Written out
// without lambdas: the processor target does not pass on to them.
[[gnu::target("avx2")]] inline std::uint64_t EqualBitsAvx2(__m256i lo, __m256i hi, __m256i c) {
  const auto a = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, c)));
  const auto b = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, c)));
  return std::uint64_t{a} | std::uint64_t{b} << 32;
}

[[gnu::target("avx2")]] inline void MarkChunksAvx2(const char* p, std::size_t chunks, Masks* out) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i comma = _mm256_set1_epi8(',');
  const __m256i cr = _mm256_set1_epi8('\r');
  for (std::size_t k = 0; k < chunks; ++k, p += kChunk) {
    __m256i lo;
    __m256i hi;
    std::memcpy(&lo, p, sizeof lo);
    std::memcpy(&hi, p + 32, sizeof hi);
    // Each mask whole in a general register: stored as a vector of four,
    // the compiler's shuffles would cost more than the compares.
    std::uint64_t bits[4] = {EqualBitsAvx2(lo, hi, lf), EqualBitsAvx2(lo, hi, quote),
                             EqualBitsAvx2(lo, hi, comma), EqualBitsAvx2(lo, hi, cr)};
    __asm__("" : "+r"(bits[0]), "+r"(bits[1]), "+r"(bits[2]), "+r"(bits[3]));
    out[k] = Masks{bits[0], bits[1], bits[2], bits[3]};
  }
}

[[gnu::target("avx2")]] inline const char* FindWordAvx2(const char* p, const char* end,
                                                        std::string_view word) {
  const __m256i lower = _mm256_set1_epi8(0x20);
  const __m256i first = _mm256_set1_epi8(word.front());
  const __m256i last = _mm256_set1_epi8(word.back());
  const std::size_t gap = word.size() - 1;
  const std::size_t reach = kChunk + gap;
  for (; static_cast<std::size_t>(end - p) >= reach; p += kChunk) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < kChunk / 32; ++i) {
      __m256i x;
      __m256i y;
      std::memcpy(&x, p + 32 * i, sizeof x);
      std::memcpy(&y, p + 32 * i + gap, sizeof y);
      const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(x, lower), first),
                                            _mm256_cmpeq_epi8(_mm256_or_si256(y, lower), last));
      m |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(both))} << (32 * i);
    }
    if (const char* at = detail::WordAmong(p, m, word)) return at;
  }
  return detail::FindWordPlainly(p, end, word);
}

inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#else
inline bool HasAvx2() { return false; }
#endif

// The fastest forms here.
inline void MarkChunks(const char* p, std::size_t chunks, Masks* out) {
#if defined(QX_CSV_SCAN_AVX2)
  if (HasAvx2()) {
    MarkChunksAvx2(p, chunks, out);
    return;
  }
#endif
#if defined(__SSE2__)
  MarkChunksVector(p, chunks, out);
#else
  MarkChunksWords(p, chunks, out);
#endif
}

inline const char* FindWord(const char* p, const char* end, std::string_view word) {
#if defined(QX_CSV_SCAN_AVX2)
  if (HasAvx2()) return FindWordAvx2(p, end, word);
#endif
#if defined(__SSE2__)
  return FindWordVector(p, end, word);
#else
  return FindWordWords(p, end, word);
#endif
}

}  // namespace qx::conv::csvscan
