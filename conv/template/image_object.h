#pragma once
// Image objects: the image section of a template body (one entry with a
// raster block per image) and the raster positions in the index entries.
#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

// Writes the image section: per image, in image order, its entry.
void WriteImageSection(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out);

}  // namespace qx::conv
