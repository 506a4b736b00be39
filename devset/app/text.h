#pragma once
// Text helpers of the settings tool. Every text is UTF-16 (std::u16string);
// files and the terminal get UTF-8 (qx/platform/utf8.h); letter case of
// names that "ignore case" is ASCII's (qx/platform/ascii_text.h).
#include <cstdint>
#include <string>
#include <string_view>

namespace qx::devset {

// The text converted to the ANSI code page as the port library expects it:
// ASCII characters pass, anything else becomes '?'.
std::string ToAnsi(std::u16string_view text);

// Decimal text of a signed number.
std::u16string DecimalText(std::int64_t value);

// Replaces each "%s" of `format` by the next argument (other characters,
// also '%' not followed by 's', are copied as they are).
std::u16string FormatS(std::u16string_view format, std::initializer_list<std::u16string_view> args);

}  // namespace qx::devset
