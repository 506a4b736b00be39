#pragma once
// Content parts of barcode and 2D-barcode objects.
#include <cstdint>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

void WriteBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                         std::int64_t sectionStart);
void Write2DBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                           std::int64_t sectionStart);

}  // namespace qx::conv
