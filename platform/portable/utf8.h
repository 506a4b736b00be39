#pragma once
// UTF-8 <-> UTF-16 for the portable build: the host description is UTF-8,
// the settings tool works in UTF-16. Invalid sequences become U+FFFD.
#include <string>
#include <string_view>

namespace qx::host {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace qx::host
