// Font choice for the preview through fontconfig.
#include "fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <utility>

namespace qx::conv::preview {

const char* LanguageOfCodePage(std::uint16_t codePage) {
  switch (codePage) {
    case 874:
      return "th";
    case 932:
      return "ja";
    case 936:
      return "zh-cn";
    case 949:
      return "ko";
    case 950:
      return "zh-tw";
    case 1250:
      return "pl";
    case 1251:
      return "ru";
    case 0:  // not stored yet: the converter treats it as Western
    case 1252:
      return "en";
    case 1253:
      return "el";
    case 1254:
      return "tr";
    case 1255:
      return "he";
    case 1256:
      return "ar";
    case 1257:
      return "lt";
    case 1258:
      return "vi";
    default:
      // Empty rather than null: FamilyFor takes a std::string and then adds no language to its
      // request.
      return "";
  }
}

// The high byte of a code is its plane. One Japanese plane settles the answer at once, even after
// Central European codes: 0x1741 alone gives "pl", but followed by 0x2422 it gives "ja". An empty
// list gives "en".
const char* LanguageOfCodes(const std::vector<std::uint16_t>& codes) {
  bool central = false;
  for (std::uint16_t c : codes) {
    const unsigned plane = c >> 8;
    if ((plane >= 0x10 && plane <= 0x12) || (plane >= 0x21 && plane <= 0x7E)) return "ja";
    central = central || plane == 0x17 || plane == 0x18;
  }
  return central ? "pl" : "en";
}

// Kana or hangul end the scan at once. Han is only remembered, since kana or hangul may still
// follow, and among the other scripts the first one met wins.
const char* LanguageOfText(std::string_view utf8) {
  bool han = false;
  const char* found = "";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = b;
    std::size_t n = 1;
    // Each form is taken only if all its bytes are there. A sequence cut off by the end of the
    // text falls through to a shorter form or a single byte, so nothing past the end is read.
    if (b >= 0xF0 && i + 3 < utf8.size()) {
      cp = ((b & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) | ((utf8[i + 2] & 0x3Fu) << 6) |
           (utf8[i + 3] & 0x3Fu);
      n = 4;
    } else if (b >= 0xE0 && i + 2 < utf8.size()) {
      // For example E3 81 82 gives 0x3000 + 0x40 + 0x02 = 0x3042, which is kana.
      cp = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
      n = 3;
    } else if (b >= 0xC0 && i + 1 < utf8.size()) {
      cp = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
      n = 2;
    }
    i += n;
    if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0xFF66 && cp <= 0xFF9F)) return "ja";
    if ((cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F))
      return "ko";
    han = han || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF);
    // Stands after the Han test so that Han is still noticed once another script has been found.
    if (*found != '\0') continue;
    if (cp >= 0x0E00 && cp <= 0x0E7F) found = "th";
    if (cp >= 0x0590 && cp <= 0x05FF) found = "he";
    if (cp >= 0x0600 && cp <= 0x06FF) found = "ar";
    if (cp >= 0x0370 && cp <= 0x03FF) found = "el";
    if (cp >= 0x0400 && cp <= 0x04FF) found = "ru";
  }
  // Han outranks the scripts in `found`, wherever it stood in the text.
  return han ? "ja" : found;
}

// Asks fontconfig once for each pair of pitch and language; all font codes other than 3 share an
// entry.
std::string FamilyFor(std::uint16_t fontCode, const std::string& language) {
  static std::mutex lock;
  static std::map<std::pair<bool, std::string>, std::string> chosen;
  const bool fixed = fontCode == 3;
  // Held until the return, so a second thread asking for the same pair waits and cannot see the
  // entry while it is still empty.
  const std::lock_guard<std::mutex> guard(lock);
  auto [it, added] = chosen.try_emplace({fixed, language});
  if (!added) return it->second;
  std::string& family = it->second;
  // The generic name stands as the answer if a later step fails, and it is then kept like any
  // other, without a second try.
  family = fixed ? "monospace" : "sans-serif";
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return family;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!language.empty())
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
  // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill in
  // the defaults that matching relies on.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* name = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
    family = reinterpret_cast<const char*>(name);
  // `name` points into `match`, so the match may be destroyed only after the family has been
  // copied.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return family;
}

}  // namespace qx::conv::preview
