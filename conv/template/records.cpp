/*
 * Turns template values into the two fixed-size records that precede an object's content: a
 * control record of five words and a font record of seven. Lengths are scaled to dots by MulDiv
 * with 203 over the template's unit, and codes and flags are packed into bit fields.
 * WriteControlRecord picks the helpers that apply to the object's kind and writes at once, whereas
 * the font record functions return a record for WriteFontRecord to write.
 */
#include "records.h"

#include "qx/platform/muldiv.h"

namespace qx::conv {
namespace {

constexpr std::uint16_t kControlStart = 0xF021;
constexpr std::uint16_t kControlEnd = 0xF022;
constexpr std::uint16_t kFontStart = 0xF010;
constexpr std::uint16_t kFontEnd = 0xF011;
constexpr std::uint32_t kPlainAttributes = 0x11;

std::uint32_t TextAttributes(const FontSpec& font, std::int32_t alignment) {
  std::uint32_t style;
  // Value7 takes precedence; Value2 counts only when Value7 is not 1, 2 or 4.
  if (font.Value7 == 1)
    style = 3;
  else if (font.Value7 == 2)
    style = 4;
  else if (font.Value7 == 4)
    style = 2;
  else
    style = font.Value2 == 1 ? 1 : 0;
  // turn fills bits 13 and 14 and align bits 15 and 16, so the result needs two words. With style
  // 1, Value1 set, Value3 zero and alignment 2 it is 0x11 | 0x100 | 0x4000 | 0x10000 = 0x14111,
  // stored as 0x4111 and then 0x0001.
  const std::uint32_t turn = (font.Value1 != 0 ? 2u : 0u) + (font.Value3 != 0 ? 1u : 0u);
  const std::uint32_t align = alignment == 1 ? 1u : alignment == 2 ? 2u : 0u;
  return kPlainAttributes | (style << 8) | (turn << 13) | (align << 15);
}

}  // namespace

FontRecord TextFontRecord(const Context& ctx, const CTemplateFile& tpl, std::int32_t index) {
  const FontSpec font = tpl.GetFont(index);
  const auto size = static_cast<std::uint16_t>(MulDiv(font.Value6, 203, tpl.GetUnit()));
  const std::uint32_t attributes =
      TextAttributes(font, tpl.GetObjectInt(ObjectKind::kText, index, "Alignment"));
  return FontRecord{kFontStart,
                    size,
                    ctx.fonts.FontCode(font.Face),
                    static_cast<std::uint16_t>(attributes),
                    static_cast<std::uint16_t>(attributes >> 16),
                    size,
                    kFontEnd};
}

FontRecord FixedFontRecord() {
  return FontRecord{kFontStart, 0, kFontHelsinki, kPlainAttributes, 0, 0, kFontEnd};
}

FontRecord ImageFontRecord() { return FontRecord{kFontStart, 0, 0, kPlainAttributes, 0, 0, kFontEnd}; }

void WriteFontRecord(CDownloadWriter& out, const FontRecord& record) { out.WriteWords(record); }

std::uint16_t TextControlCode(std::int32_t textControl2) {
  switch (static_cast<std::uint16_t>(textControl2)) {
    case 2:
      return 3;
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
      return 1;
    default:
      return 0;
  }
}

std::uint16_t ObjectRotationCode(std::int32_t rotation) {
  switch (static_cast<std::uint16_t>(rotation)) {
    case 0:
      return 0;
    case 90:
      return 2;
    case 180:
      return 3;
    case 270:
      return 1;
    default:
      return 0;
  }
}

// A nonzero value1 moves the result on by a quarter turn: 0 gets the code ObjectRotationCode gives
// 90, 90 that of 180, and 180 that of 270.
std::uint16_t TextRotationCode(std::int32_t rotation, std::int32_t value1) {
  if (value1 == 0) return ObjectRotationCode(rotation);
  switch (static_cast<std::uint16_t>(rotation)) {
    case 0:
      return 2;
    case 90:
      return 3;
    case 180:
      return 1;
    case 270:
    default:
      return 0;
  }
}

std::uint16_t TextLineSpacing(const CTemplateFile& tpl, std::int32_t index) {
  const auto interval =
      static_cast<std::uint16_t>(tpl.GetObjectInt(ObjectKind::kText, index, "LineInterval"));
  // The unsigned cast makes an interval of -1 into 65535, so it gives no spacing either.
  if (interval > 100) return 0;
  const auto height = static_cast<std::uint16_t>(tpl.GetFont(index).Value6);
  const auto product = static_cast<std::uint16_t>(static_cast<std::uint32_t>(height) * interval);
  // The interval is a percentage of the font height: height 300 and interval 50 give 150 units,
  // which are 75 dots when the unit is 406.
  const std::int32_t spacing = MulDiv(product / 100, 203, tpl.GetUnit());
  const auto low = static_cast<std::uint16_t>(spacing);
  return low > 255 ? 255 : low;
}

void WriteControlRecord(const CTemplateFile& tpl, ObjectKind kind, std::int32_t index, CDownloadWriter& out) {
  std::uint16_t mode = 1;
  std::uint16_t rotation = 0;
  std::uint16_t spacing = 0;
  switch (kind) {
    case ObjectKind::kText:
      mode = TextControlCode(tpl.GetObjectInt(kind, index, "TextControl2"));
      rotation = TextRotationCode(tpl.GetRotation(kind, index), tpl.GetFont(index).Value1);
      spacing = TextLineSpacing(tpl, index);
      break;
    case ObjectKind::kBarcode:
    case ObjectKind::k2DBarcode:
      rotation = ObjectRotationCode(tpl.GetRotation(kind, index));
      break;
    case ObjectKind::kImage:
      break;
  }
  // Mode takes bits 0 to 2 and rotation bits 3 to 5, so mode 3 with rotation 2 packs to 3 | 16 =
  // 19.
  const std::uint16_t words[5] = {
      kControlStart, static_cast<std::uint16_t>((mode & 7) | ((rotation & 7) << 3)), 0, spacing, kControlEnd};
  out.WriteWords(words);
}

}  // namespace qx::conv
