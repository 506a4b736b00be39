#include "image_object.h"

namespace qx::conv {

// Placeholder until image rasters are written: the image section stays empty.
void WriteImageSection(Context&, const CTemplateFile&, CDownloadWriter&) {}

}  // namespace qx::conv
