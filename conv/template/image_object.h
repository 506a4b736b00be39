#pragma once
// Image objects: the image section of a template body (one entry with a
// raster block per image) and the raster positions in the index entries.
#include <cstdint>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

// The four numbers, in dots, that size an image's raster block: rows
// p2 - p0 + 1 (one per dot along the feed), bits per row p1 - p3 + 1 (one
// per dot across the head).
struct PlacementNumbers {
  std::int32_t p0 = 0;
  std::int32_t p1 = 0;
  std::int32_t p2 = 0;
  std::int32_t p3 = 0;
};

// Placement of image `index` (1-based) for a bitmap `bitmapWidth` pixels
// wide (after rotation), against the printable area of the body being
// written.
PlacementNumbers ComputePlacement(const Context& ctx, const CTemplateFile& tpl, std::int32_t index,
                                  std::int32_t bitmapWidth);

// Writes the image section: per image, in image order, two zero words and
// the raster block of its bitmap (turned for a landscape template), whose
// file position also goes into the image's index entry. A bitmap that cannot
// be loaded sets last error 2 and ends the section (4 when memory for it
// cannot be had); a raster that cannot be had sets 4 and the section goes
// on with the next image.
void WriteImageSection(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out);

}  // namespace qx::conv
