#pragma once
// The body of a template download file: the section size table, the object
// section, the layout section, the title section, the image section, the
// paper record and the template's time stamp.
#include <cstdint>
#include <string>
#include <vector>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

// Writes the whole template body after the header (Begin included). The
// caller pads the file and finishes the header.
void WriteTemplateBody(Context& ctx, const CTemplateFile& tpl, CDownloadWriter& out);

// Pieces of the body, exposed for tests.
TemplateRect ComputePrintableArea(const CTemplateFile& tpl, std::int32_t margin, std::int32_t bandWidth);
std::uint16_t SortKey(const std::string& objectName);
void ComputeSortRanks(Context& ctx, const CTemplateFile& tpl);
std::int32_t LabelLength(const CTemplateFile& tpl, std::int32_t margin);
// Display codes of the title, at most 15 words.
std::vector<std::uint16_t> TitleWords(const Context& ctx, const std::string& title);

}  // namespace qx::conv
