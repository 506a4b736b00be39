#pragma once
// The byte classes the CSV reader looks for, found 64 bytes at a time.
//
// For a 64-byte chunk, one bit per byte (bit i for byte i) marks the line
// feeds, quote characters, commas and carriage returns; the
// reader then walks these bits instead of the bytes. There is a portable
// word-at-a-time form (eight bytes per step, any byte order) and, where the
// compiler offers SSE2, a sixteen-byte vector form. Both give the same
// bits; ChunkMasks picks the faster one and the tests hold the two forms
// against each other.
//
// LetterPairs does the same for a case-blind word search: for 64 starting
// positions, whether the word's first and last letters stand there.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace detail

// The masks of the 8 bytes at `p`, as bits 0 to 7.
inline Masks WordMasks(const char* p) {
  const std::uint64_t w = detail::LoadWord(p);
  return Masks{detail::Gather(detail::MatchBytes(w, '\n')), detail::Gather(detail::MatchBytes(w, '"')),
               detail::Gather(detail::MatchBytes(w, ',')), detail::Gather(detail::MatchBytes(w, '\r'))};
}

// Word-at-a-time form: the masks of the 64 bytes at `p`.
inline Masks ChunkMasksWords(const char* p) {
  Masks m;
  for (std::size_t i = 0; i < kChunk / 8; ++i) {
    const Masks w = WordMasks(p + 8 * i);
    m.lineFeeds |= w.lineFeeds << (8 * i);
    m.quotes |= w.quotes << (8 * i);
    m.commas |= w.commas << (8 * i);
    m.carriageReturns |= w.carriageReturns << (8 * i);
  }
  return m;
}

// Word-at-a-time form: bit i for the 64 positions i at `p` where, in
// either letter case, the letter `first` stands at p[i] and `last` at
// p[i + gap]. Both are lower-case letters; reads p[0, 64 + gap).
inline std::uint64_t LetterPairsWords(const char* p, char first, char last, std::size_t gap) {
  constexpr std::uint64_t kCase = detail::kOnes * 0x20;
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < kChunk / 8; ++i) {
    const std::uint64_t a = detail::LoadWord(p + 8 * i) | kCase;
    const std::uint64_t b = detail::LoadWord(p + 8 * i + gap) | kCase;
    m |= detail::Gather(detail::MatchBytes(a, static_cast<unsigned char>(first)) &
                        detail::MatchBytes(b, static_cast<unsigned char>(last)))
         << (8 * i);
  }
  return m;
}

#if defined(__SSE2__)
// Vector form: the same, sixteen bytes per step.
inline Masks ChunkMasksVector(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  auto bits = [](__m128i v, __m128i c) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, c))));
  };
  __m128i v[4];
  std::memcpy(v, p, sizeof v);
  auto gather = [&](__m128i c) {
    return bits(v[0], c) | bits(v[1], c) << 16 | bits(v[2], c) << 32 | bits(v[3], c) << 48;
  };
  return Masks{gather(lf), gather(quote), gather(comma), gather(cr)};
}

// Vector form of LetterPairsWords.
inline std::uint64_t LetterPairsVector(const char* p, char first, char last, std::size_t gap) {
  const __m128i lower = _mm_set1_epi8(0x20);
  const __m128i a = _mm_set1_epi8(first);
  const __m128i b = _mm_set1_epi8(last);
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < kChunk / 16; ++i) {
    __m128i x;
    __m128i y;
    std::memcpy(&x, p + 16 * i, sizeof x);
    std::memcpy(&y, p + 16 * i + gap, sizeof y);
    const __m128i both =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, lower), a), _mm_cmpeq_epi8(_mm_or_si128(y, lower), b));
    m |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both))) << (16 * i);
  }
  return m;
}

inline Masks ChunkMasks(const char* p) { return ChunkMasksVector(p); }
inline std::uint64_t LetterPairs(const char* p, char first, char last, std::size_t gap) {
  return LetterPairsVector(p, first, last, gap);
}
inline bool HasVectorForm() { return true; }
#else
inline Masks ChunkMasks(const char* p) { return ChunkMasksWords(p); }
inline std::uint64_t LetterPairs(const char* p, char first, char last, std::size_t gap) {
  return LetterPairsWords(p, first, last, gap);
}
inline bool HasVectorForm() { return false; }
#endif

}  // namespace qx::conv::csvscan
