// Draws arbitrary bytes as a label: damaged and hostile download files must
// give an error or a picture, never a fault, a hang or a huge allocation.
// The input's first bytes also fill the database fields of the row shown, in
// one of the code pages a database body can name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint16_t kCodePages[] = {0,    874,  932,  936,  949,   950,
                                                 1250, 1252, 1255, 1258, 65001, 4711};
  qx::conv::preview::Options options;
  options.scale = 0.1;  // small pictures: the fuzzer is after the decoding and placing
  // A label claiming to be huge is drawn smaller instead: filling and
  // copying millions of pixels per input finds nothing more.
  options.fitPixels = 1 << 12;
  options.border = (size & 1) != 0;
  const std::string field(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 96));
  options.row.assign(4, field);
  options.rowCodePage = kCodePages[size % std::size(kCodePages)];
  qx::conv::preview::Render({data, size}, options);
  return 0;
}
