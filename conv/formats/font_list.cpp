/*
 * Keeps a bounded list of installed fonts and maps face names to printer font codes.
 */
#include "font_list.h"

namespace qx::conv {

bool FontList::Add(std::uint8_t family, std::string face) {
  if (entries_.size() >= kFontListMax) return false;
  if (face.size() > 31) face.resize(31);
  entries_.push_back(FontEntry{family, std::move(face)});
  return true;
}

std::uint16_t FontList::FontCode(const std::string& face) const {
  // Both names win over the list: "Helsinki" listed as modern still gives 7.
  if (face == "Helsinki") return kFontHelsinki;
  if (face == "Letter Gothic") return kFontLetterGothic;
  for (const auto& e : entries_) {
    if (e.face == face) return e.family == kFamilyModern ? kFontLetterGothic : kFontHelsinki;
  }
  return kFontHelsinki;
}

}  // namespace qx::conv
