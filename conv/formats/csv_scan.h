#pragma once
// Byte searches of the CSV reader, many bytes at a time.
//
// Each search has a portable word-at-a-time form (eight bytes per step, any
// byte order) and, where the compiler offers SSE2, a sixteen-byte vector
// form. Both give the same answers; the plain names pick the faster one and
// the tests hold the two forms against each other. Nothing is read outside
// [p, end).
#include <cstddef>

namespace qx::conv::csvscan {

// Quote characters and carriage returns met while looking for a line feed.
struct LineCounts {
  std::size_t quotes = 0;
  std::size_t carriageReturns = 0;
};

// First comma or quote character in [p, end), or end.
const char* FindCommaOrQuote(const char* p, const char* end);
const char* FindCommaOrQuoteWords(const char* p, const char* end);

// First line feed in [p, end), or end; the quotes and CRs before it are
// added to `counts`.
const char* FindLineFeed(const char* p, const char* end, LineCounts& counts);
const char* FindLineFeedWords(const char* p, const char* end, LineCounts& counts);

// True when the vector forms exist in this build (the plain names use them).
bool HasVectorForms();

}  // namespace qx::conv::csvscan
