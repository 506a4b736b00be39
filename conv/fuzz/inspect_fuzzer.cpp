// Feeds arbitrary bytes to the inspector, which must describe any file
// without reading outside it or trusting its counts and lengths.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>

#include "inspect.h"

namespace {

// Swallows the text, but lets every piece of it be formatted.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NullBuffer buffer;
  std::ostream out(&buffer);
  qx::conv::inspect::InspectFile(qx::conv::inspect::Bytes(data, size), out);
  return 0;
}
