// Arbitrary bytes as a data file and as a description of the stand-in core.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto decoded = qxdrv::DecodeDataFile(std::span(data, size));
  if (decoded) {
    auto again = qxdrv::EncodeDataFile(*decoded);
    if (again.size() != size) __builtin_trap();
  }
  std::string error;
  auto parsed = qxdrv::ParseDescription(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (parsed) qxdrv::EncodeDataFile(*parsed);
  return 0;
}
