// Draws arbitrary bytes as a label: damaged and hostile download files must
// give an error or a picture, never a fault, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>

#include "render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qx::conv::preview::Options options;
  options.scale = 0.1;  // small pictures: the fuzzer is after the decoding and placing
  // A label claiming to be huge is drawn smaller instead: filling and
  // copying millions of pixels per input finds nothing more.
  options.fitPixels = 1 << 12;
  options.border = (size & 1) != 0;
  qx::conv::preview::Render({data, size}, options);
  return 0;
}
