// Damaged PDF parts for the proof sheet's merge: it must refuse them with an
// error, never crash, read outside a buffer or allocate without bound.
//
// Input: byte 0 the pages claimed for the first part (low 3 bits), byte 1
// those of the second (low 3 bits; bit 7 set: one part only), bytes 2-3 the
// first part's length (big-endian), then the parts' bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pdf_merge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t pages0 = data[0] & 7u;
  const bool two = (data[1] & 0x80u) == 0;
  const std::size_t pages1 = two ? (data[1] & 7u) : 0;
  std::size_t length0 = (std::size_t{data[2]} << 8) | data[3];
  const std::uint8_t* body = data + 4;
  const std::size_t rest = size - 4;
  if (!two || length0 > rest) length0 = rest;

  // fmemopen needs writable buffers of at least one byte.
  std::vector<char> a(body, body + length0), b(body + length0, body + rest);
  a.push_back('\0');
  b.push_back('\0');
  std::vector<std::FILE*> parts;
  parts.push_back(fmemopen(a.data(), a.size() - 1 == 0 ? 1 : a.size() - 1, "rb"));
  if (two) parts.push_back(fmemopen(b.data(), b.size() - 1 == 0 ? 1 : b.size() - 1, "rb"));
  std::vector<qx::conv::preview::PageSource> pages;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i < pages0) pages.push_back({0, i});
    if (i < pages1) pages.push_back({1, i});
  }
  bool ok = true;
  for (std::FILE* f : parts) ok = ok && f != nullptr;
  if (ok) {
    std::size_t written = 0;
    std::string error;
    const bool merged = qx::conv::preview::MergePdf(
        parts, pages,
        [&](std::string_view block) {
          written += block.size();
          return true;
        },
        error);
    // A refusal always says why.
    if (!merged && error.empty()) __builtin_trap();
  }
  for (std::FILE* f : parts)
    if (f != nullptr) static_cast<void>(std::fclose(f));  // read-only memory streams: nothing to lose
  return 0;
}
