#pragma once
// The one decoding of the text in download files back to Unicode (printer
// character codes, display codes, database fields), for the inspector and
// the preview alike.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::conv::decode {

// The character a printer character code stands for: ASCII and the
// half-width kana of the double-byte mode (planes 0x10-0x12), JIS X 0208
// rows 0x21-0x7E, and the upper halves of code pages 1250 (planes 0x17,
// 0x18), 1252 (0x1A, 0x1B) and the system's own ANSI code page (0x15,
// 0x16). Codes that name no character (0x1B7F among them) give U+FFFD.
char16_t PrinterCharacter(std::uint16_t code);
std::u16string DecodePrinterCodes(const std::vector<std::uint16_t>& codes);

// Display codes: 0x20-0x7E ASCII (0x5C and a few others are symbols of the
// display, U+FFFD here) and 0xA1-0xDF the half-width kana and sound marks of
// code page 932; others U+FFFD.
std::u16string DecodeDisplayCodes(const std::vector<std::uint16_t>& codes);

// A database field: bytes of the ANSI code page its body names (0 reads as
// 1252; 65001 is UTF-8), through the platform's code page conversion, so
// that every byte reads as on Windows: a byte the code page leaves undefined
// becomes the character Windows gives it, a double-byte sequence without a
// character (a lead byte at the end among them) the code page's default
// character.
std::u16string DecodeFieldText(std::string_view bytes, std::uint16_t codePage);

}  // namespace qx::conv::decode
