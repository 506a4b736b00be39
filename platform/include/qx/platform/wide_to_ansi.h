#pragma once
// Conversion of UTF-16 text to an ANSI code page without look-alike ("best
// fit") replacements: every 16-bit code unit that has no exact mapping in the
// code page becomes one '?', so a surrogate pair gives "??".
//
// Windows: WideCharToMultiByte with WC_NO_BEST_FIT_CHARS.
// Portable: built-in tables for code pages 1252 and 1250; every other code
// page maps ASCII (U+0000..U+007F) only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// Converts `text` to `codePage`, keeping at most `maxBytes` bytes: the text
// is cut before the first character whose bytes would not fit, so a
// double-byte character is never split. No terminator is added.
std::string WideToAnsi(std::u16string_view text, std::uint16_t codePage, std::size_t maxBytes);

}  // namespace qx
