// Printer character codes, display codes and database fields back to
// Unicode (see printer_text.h), through the platform's code page conversion.
#include "printer_text.h"

#include "qx/platform/system_info.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::conv::decode {
namespace {

constexpr std::uint16_t kJapaneseCodePage = 932;
constexpr std::uint16_t kWesternCodePage = 1252;
constexpr char16_t kNoCharacter = 0xFFFD;

// The character of one byte of a code page (0 when it has none).
char16_t ByteCharacter(std::uint8_t byte, std::uint16_t codePage) {
  const std::u16string units = AnsiToWide(std::string(1, static_cast<char>(byte)), codePage);
  return units.size() == 1 ? units[0] : kNoCharacter;
}

// The character of a JIS X 0208 code, through its Shift-JIS bytes.
char16_t JisCharacter(std::uint16_t jis) {
  const unsigned row = jis >> 8, cell = jis & 0xFF;
  const unsigned lead = ((row + 1) >> 1) + (row <= 0x5E ? 0x70 : 0xB0);
  const unsigned trail = cell + ((row & 1) != 0 ? (cell >= 0x60 ? 0x20 : 0x1F) : 0x7E);
  const std::u16string units =
      AnsiToWide(std::string{static_cast<char>(lead), static_cast<char>(trail)}, kJapaneseCodePage);
  return units.size() == 1 && units[0] != 0x30FB ? units[0] : kNoCharacter;
}

}  // namespace

char16_t PrinterCharacter(std::uint16_t code) {
  const unsigned plane = code >> 8, cell = code & 0xFF;
  if ((plane == 0x10 || plane == 0x14) && cell >= 0x20 && cell < 0x7F) return cell;
  // Double-byte mode: single bytes 0x80..0xDE and 0xDF..0xFF of code page 932.
  if (code >= 0x1120 && code <= 0x117E) return ByteCharacter(static_cast<std::uint8_t>(code - 0x10A0), 932);
  if (code >= 0x1220 && code <= 0x1240) return ByteCharacter(static_cast<std::uint8_t>(code - 0x1141), 932);
  if (plane >= 0x21 && plane <= 0x7E && cell >= 0x21 && cell <= 0x7E) return JisCharacter(code);
  // Single-byte modes: bytes 0x80..0xDF and 0xE0..0xFF by code page.
  struct Range {
    std::uint16_t first, last, offset, codePage;
  };
  const std::uint16_t system = AnsiCodePage();
  const Range ranges[] = {
      {0x1720, 0x177F, 0x16A0, 1250}, {0x1820, 0x183F, 0x1740, 1250},   {0x1A20, 0x1A7F, 0x19A0, 1252},
      {0x1B20, 0x1B3F, 0x1A40, 1252}, {0x1520, 0x157F, 0x14A0, system}, {0x1620, 0x163F, 0x1540, system},
  };
  for (const Range& r : ranges) {
    if (code >= r.first && code <= r.last)
      return ByteCharacter(static_cast<std::uint8_t>(code - r.offset), r.codePage);
  }
  return kNoCharacter;
}

std::u16string DecodePrinterCodes(const std::vector<std::uint16_t>& codes) {
  std::u16string text;
  for (std::uint16_t code : codes) {
    const char16_t c = PrinterCharacter(code);
    text.push_back(c != 0 ? c : kNoCharacter);
  }
  return text;
}

std::u16string DecodeDisplayCodes(const std::vector<std::uint16_t>& codes) {
  // Display codes 0x20..0x7E are ASCII (0x5C and a few others are symbols
  // of the display, shown as codes) and 0xA1..0xDF the half-width kana and
  // sound marks of code page 932.
  std::u16string text;
  for (std::uint16_t code : codes) {
    if (code >= 0x20 && code < 0x7F && code != 0x5C) {
      text.push_back(code);
    } else if (code >= 0xA1 && code <= 0xDF) {
      text.push_back(ByteCharacter(static_cast<std::uint8_t>(code), kJapaneseCodePage));
    } else {
      text.push_back(kNoCharacter);
    }
  }
  return text;
}

std::u16string DecodeFieldText(std::string_view bytes, std::uint16_t codePage) {
  return AnsiToWide(bytes, codePage == 0 ? kWesternCodePage : codePage);
}

}  // namespace qx::conv::decode
