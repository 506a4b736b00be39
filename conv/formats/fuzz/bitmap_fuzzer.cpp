// Feeds arbitrary bytes to the bitmap reader and, when they load, through
// the rotation, the bitmap body and a template image raster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "bitmap_body.h"
#include "bitmap_image.h"
#include "raster.h"

namespace {

std::uint32_t Le(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Pixels the header claims. The reader refuses more than kMaxBitmapPixels
// before it allocates anything; below that, a run-length coded file of a
// few bytes may still claim millions of pixels, and filling, rotating and
// coding them would take most of the fuzzer's time without reaching new
// code.
std::int64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return 0;
  const std::uint32_t headerSize = Le(data + 14, 4);
  if (headerSize == 12) return std::int64_t{Le(data + 18, 2)} * Le(data + 20, 2);
  const auto width = static_cast<std::int32_t>(Le(data + 18, 4));
  const auto height = static_cast<std::int32_t>(Le(data + 22, 4));
  return std::abs(std::int64_t{width} * height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx::conv;
  const std::int64_t pixels = ClaimedPixels(data, size);
  if (pixels > (std::int64_t{1} << 18) && pixels <= kMaxBitmapPixels) return 0;
  CBitmapImage image;
  if (image.LoadFromMemory(std::span(data, size)) != BitmapLoadResult::kLoaded) return 0;
  const MonoImage& src = image.Source();
  if (src.width <= 0 || src.height <= 0 ||
      src.bits.size() != src.stride * static_cast<std::size_t>(src.height)) {
    __builtin_trap();
  }
  (void)BuildBitmapBody(src, image.Polarity());
  {
    image.Rotate();
    const MonoImage& rot = image.Current();
    const auto raster = BuildImageRaster(rot, image.Polarity(), kMaxRasterBits, rot.width + 1);
    const std::size_t r = RasterRowBytes(kMaxRasterBits);
    const std::size_t rows = static_cast<std::size_t>(rot.width) + 1;
    std::vector<std::uint8_t> coded(RunLengthBound(r) * rows);
    (void)RunLengthCodeRows(raster.data(), r, rows, coded.data());
  }
  return 0;
}
