#include "barcode_objects.h"

namespace qx::conv {

// Placeholders until barcode symbologies are encoded: no content is written.
void WriteBarcodeContent(Context&, const CTemplateFile&, std::int32_t, CDownloadWriter&, std::int64_t) {}
void Write2DBarcodeContent(Context&, const CTemplateFile&, std::int32_t, CDownloadWriter&, std::int64_t) {}

}  // namespace qx::conv
