// Feeds arbitrary bytes to the bitmap reader and, when they load, through
// the rotation, the bitmap body and a template image raster.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bitmap_body.h"
#include "bitmap_image.h"
#include "raster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx::conv;
  CBitmapImage image;
  if (image.LoadFromMemory(std::span(data, size)) != BitmapLoadResult::kLoaded) return 0;
  const MonoImage& src = image.Source();
  if (src.width <= 0 || src.height <= 0 ||
      src.bits.size() != src.stride * static_cast<std::size_t>(src.height)) {
    __builtin_trap();
  }
  (void)BuildBitmapBody(src, image.Polarity());
  // Rotation and the image raster cost time proportional to the pixels;
  // keep the fuzzer fast on huge run-length coded claims.
  if (static_cast<std::int64_t>(src.width) * src.height <= (std::int64_t{1} << 22)) {
    image.Rotate();
    const MonoImage& rot = image.Current();
    const auto raster = BuildImageRaster(rot, image.Polarity(), kMaxRasterBits, rot.width + 1);
    const std::size_t r = RasterRowBytes(kMaxRasterBits);
    std::vector<std::uint8_t> coded(RunLengthBound(r) * static_cast<std::size_t>(rot.width + 1));
    (void)RunLengthCodeRows(raster.data(), r, static_cast<std::size_t>(rot.width + 1), coded.data());
  }
  return 0;
}
