// Shift-JIS (code page 932) to JIS X 0208 conversion.
#pragma once

#include <cstdint>

namespace qx::conv {

// Returns the JIS X 0208 code (row in the high byte, cell in the low byte, both
// 0x21-0x7E) of the Shift-JIS pair lead/trail, or 0 when the pair has none: lead
// byte outside 0x81-0x9F and 0xE0-0xEF (0xF0-0xFC is the user-defined area),
// trail byte outside 0x40-0x7E and 0x80-0xFC.
std::uint16_t SjisToJis(std::uint8_t lead, std::uint8_t trail);

}  // namespace qx::conv
