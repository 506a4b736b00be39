#pragma once
// The content part of a text object: printer character codes with line
// breaks and at most one numbering field.
#include <cstdint>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

// Writes the content of text `index`. `sectionStart` is the file length at
// the start of the object section; words that would take the section past
// its size limit are dropped.
void WriteTextContent(const Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                      std::int64_t sectionStart);

// The size limit of the object section, counted from its start.
inline constexpr std::int64_t kObjectSectionLimit = 225998;

}  // namespace qx::conv
