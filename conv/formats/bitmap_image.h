#pragma once
// Bitmap (.bmp) files loaded into one-bit images.
//
// Accepted: file header "BM"; information headers of 12, 40, 52, 56, 108 and
// 124 bytes; 1, 4, 8, 16, 24 and 32 bits per pixel; uncompressed, bit fields
// (16 and 32 bits) and run-length coded (RLE8 on 8 bits, RLE4 on 4 bits);
// bottom-up and top-down rows (top-down only uncompressed). One-bit files
// keep their bits and decide the polarity from colour-table entry 0; every
// other depth is reduced to black and white by the nearest colour, black
// pixels becoming 1-bits with polarity 1.
//
// The reader never trusts a size or offset of the file: everything it reads
// must lie inside the file, and the image size is bounded before anything is
// allocated.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "context.h"

namespace qx::conv {

// A one-bit image: rows stored bottom-up (memory row 0 is the bottom image
// row), most significant bit first, each row padded to a multiple of 4 bytes.
struct MonoImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t stride = 0;  // 4 * ceil(width / 32)
  std::vector<std::uint8_t> bits;

  static std::size_t StrideFor(std::int32_t width) {
    return 4 * ((static_cast<std::size_t>(width) + 31) / 32);
  }
  // Allocates a zeroed image (may throw std::bad_alloc).
  void Reset(std::int32_t w, std::int32_t h);
  const std::uint8_t* Row(std::int32_t memoryRow) const { return bits.data() + stride * memoryRow; }
  std::uint8_t* Row(std::int32_t memoryRow) { return bits.data() + stride * memoryRow; }
  bool Bit(std::int32_t x, std::int32_t memoryRow) const {
    return (Row(memoryRow)[x >> 3] >> (7 - (x & 7))) & 1;
  }
  void SetBit(std::int32_t x, std::int32_t memoryRow) {
    Row(memoryRow)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
};

// Largest image the reader accepts: each side and the pixel count.
inline constexpr std::int32_t kMaxBitmapSide = 65535;
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 26;  // 8 MiB of bits

enum class BitmapLoadResult {
  kLoaded,
  kNotLoadable,  // missing, unreadable, not a bitmap, malformed, too large
  kOutOfMemory,
};

class CBitmapImage {
 public:
  // Random access to the bytes being loaded (a file or a buffer).
  class Reader;

  // Loads a bitmap file and, when it loads, sets the polarity of the
  // context's scratch to this image's polarity.
  BitmapLoadResult Load(Context& ctx, const std::string& path);
  // Loads from bytes in memory (the same rules as a file).
  BitmapLoadResult LoadFromMemory(std::span<const std::uint8_t> data);

  // Creates the rotated image: width and height exchanged, turned 90 degrees
  // counter-clockwise (the source's top edge becomes the left edge). May
  // throw std::bad_alloc.
  void Rotate();

  bool IsLoaded() const { return loaded_; }
  // Bits per pixel of the file as loaded.
  int BitDepth() const { return depth_; }
  // 0: 0-bits are printed; 1: 1-bits are printed.
  std::int32_t Polarity() const { return polarity_; }
  const MonoImage& Source() const { return source_; }
  bool IsRotated() const { return rotated_; }
  const MonoImage& RotatedImage() const { return rotatedImage_; }
  // The rotated image when there is one, else the source.
  const MonoImage& Current() const { return rotated_ ? rotatedImage_ : source_; }

 private:
  BitmapLoadResult LoadFrom(Reader& reader);

  bool loaded_ = false;
  bool rotated_ = false;
  int depth_ = 0;
  std::int32_t polarity_ = 0;
  MonoImage source_;
  MonoImage rotatedImage_;
};

// Whether a source bit is printed under a polarity.
inline bool IsPrinted(bool bit, std::int32_t polarity) { return polarity != 0 ? bit : !bit; }

}  // namespace qx::conv
