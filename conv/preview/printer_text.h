#pragma once
// Text of a download file back to Unicode (UTF-8): printer character codes
// of text objects, and the PC code-page bytes of database fields.
#include <cstdint>
#include <string>
#include <vector>

namespace qx::conv::preview {

// One printer character code: plane 0x10-0x12 the single-byte characters of
// the double-byte mode (ASCII and half-width kana of code page 932), 0x14-0x16
// the single-byte mode's characters of a code page other than 1250 and 1252
// (shown as code page 1252), 0x17-0x18 code page 1250, 0x1A-0x1B code page
// 1252, rows 0x21-0x7E JIS X 0208. 0x1B7F (no printer character) and unknown
// codes give U+FFFD.
std::string CodeToUtf8(std::uint16_t code);
std::string CodesToUtf8(const std::vector<std::uint16_t>& codes);

// Bytes of the ANSI code page `codePage` (0: 1252) as UTF-8.
std::string BytesToUtf8(const std::string& bytes, std::uint16_t codePage);

}  // namespace qx::conv::preview
