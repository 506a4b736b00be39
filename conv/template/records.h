#pragma once
// Records every object of a template body starts with: the control record
// and the font record.
#include <array>
#include <cstdint>

#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

inline constexpr std::uint16_t kObjectSeparator = 0xF00F;
inline constexpr std::uint16_t kImageContentTag = 0xF025;
inline constexpr std::uint16_t kLineBreakTag = 0xF00E;

using FontRecord = std::array<std::uint16_t, 7>;

// The 14-byte font record of text `index`.
FontRecord TextFontRecord(const Context& ctx, const CTemplateFile& tpl, std::int32_t index);
// The font record of barcodes and 2D barcodes, and the one of images.
FontRecord FixedFontRecord();
FontRecord ImageFontRecord();

void WriteFontRecord(CDownloadWriter& out, const FontRecord& record);

// Codes of the control record's attribute word.
std::uint16_t TextControlCode(std::int32_t textControl2);
std::uint16_t ObjectRotationCode(std::int32_t rotation);
std::uint16_t TextRotationCode(std::int32_t rotation, std::int32_t value1);
std::uint16_t TextLineSpacing(const CTemplateFile& tpl, std::int32_t index);

// Writes the five-word control record of object `index` of `kind`.
void WriteControlRecord(const CTemplateFile& tpl, ObjectKind kind, std::int32_t index, CDownloadWriter& out);

}  // namespace qx::conv
