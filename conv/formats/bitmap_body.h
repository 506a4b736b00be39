#pragma once
// The body of a bitmap download file (type 2048): the words 0, W, 0, H and
// H raster rows of W bits, each run-length coded on its own.
#include <cstdint>
#include <vector>

#include "bitmap_image.h"
#include "context.h"
#include "download_writer.h"

namespace qx::conv {

struct BitmapBodySize {
  std::int32_t bits = 0;  // W, bits per raster row
  std::int32_t rows = 0;  // H, number of raster rows
};

// Clamps an image of `width` x `height` pixels to what the printer takes:
// at most 7992 rows and 832 bits per row, or rows of up to 7992 bits when
// there are at most 832 of them.
BitmapBodySize ClampBitmapBody(std::int32_t width, std::int32_t height);

// The whole body: raster row i is memory row H - 1 - i of the image (the top
// row of the H bottom rows first), bit k is 1 when image bit k is printed.
// May throw std::bad_alloc.
std::vector<std::uint8_t> BuildBitmapBody(const MonoImage& image, std::int32_t polarity);

// Begins the file and writes the body of the image loaded last. False with
// last error 4 when a buffer cannot be obtained; the file is then untouched.
bool WriteBitmapBody(Context& ctx, const CBitmapImage& image, CDownloadWriter& out);

}  // namespace qx::conv
