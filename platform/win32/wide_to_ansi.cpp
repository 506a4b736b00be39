// UTF-16 to and from the ANSI code page through Windows, without best-fit
// mappings.
#include "qx/platform/wide_to_ansi.h"

#include <windows.h>

#include <vector>

#include "qx/platform/utf8.h"

namespace qx {
namespace {

// The bytes of one code unit, or "?" when the code page has no exact mapping.
// Units are converted one by one so that each unmapped unit (including each
// half of a surrogate pair) gives exactly one '?'.
std::string ConvertUnit(char16_t unit, std::uint16_t codePage) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return "?";
  wchar_t wide = static_cast<wchar_t>(unit);
  char bytes[8] = {};
  int written = 0;
  if (codePage == CP_UTF8) {
    // UTF-8 allows neither WC_NO_BEST_FIT_CHARS nor the used-default flag;
    // every non-surrogate unit has an exact mapping there.
    written = WideCharToMultiByte(CP_UTF8, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
    if (written <= 0) return "?";
  } else {
    BOOL usedDefault = FALSE;
    written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr,
                                  &usedDefault);
    if (written <= 0 || usedDefault) return "?";
  }
  return std::string(bytes, static_cast<std::size_t>(written));
}

}  // namespace

std::string WideToAnsi(std::u16string_view text, std::uint16_t codePage, std::size_t maxBytes) {
  std::string out;
  for (char16_t unit : text) {
    std::string bytes = ConvertUnit(unit, codePage);
    if (out.size() + bytes.size() > maxBytes) break;
    out += bytes;
  }
  return out;
}

std::u16string AnsiToWide(std::string_view text, std::uint16_t codePage) {
  if (text.empty() || text.size() > 0x7FFFFFFF) return {};
  const int length = static_cast<int>(text.size());
  int units = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (units <= 0) return {};
  std::vector<wchar_t> buffer(static_cast<std::size_t>(units));
  units = MultiByteToWideChar(codePage, 0, text.data(), length, buffer.data(), units);
  if (units <= 0) return {};
  return std::u16string(buffer.begin(), buffer.begin() + units);
}

// UTF-8: the programs write it through WriteOutput (program_io.h), which
// gives a console UTF-16 and a file or pipe these bytes.
std::string WideToTerminal(std::u16string_view text) { return Utf16ToUtf8(text); }

std::size_t TerminalColumns(std::u16string_view text) {
  if (text.empty()) return 0;
  std::vector<WORD> types(text.size(), 0);
  if (!GetStringTypeW(CT_CTYPE3, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()),
                      types.data())) {
    return text.size();
  }
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // The second half of a surrogate pair adds nothing of its own.
    if (unit >= 0xDC00 && unit <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) continue;
    const WORD t = types[i];
    // Combining marks take no column; a precomposed letter with its accent
    // is marked non-spacing too, but is a letter.
    if ((t & C3_NONSPACING) != 0 && (t & C3_ALPHA) == 0) continue;
    const bool wide = (t & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA)) != 0 ||
                      ((t & C3_KATAKANA) != 0 && (t & C3_HALFWIDTH) == 0);
    columns += wide ? 2 : 1;
  }
  return columns;
}

}  // namespace qx
