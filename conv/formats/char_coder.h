// The printer's 16-bit character codes, display codes and barcode data codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::conv {

// Converts source text, one character at a time, into the codes the printer
// stores. The results depend only on the character mode (1: double-byte,
// Shift-JIS source; 0, 2 and any other value: single-byte) and on the ANSI code
// page (1250, 1252 or any other; 0 counts as "other").
class CCharCoder {
 public:
  // Printer code of a byte (or pair) that has no printable form.
  static constexpr std::uint16_t kNoCharCode = 0x1B7F;
  // Second display code meaning "no second code".
  static constexpr std::uint16_t kNoSecondDisplayCode = 0x20;

  CCharCoder(std::int32_t characterMode, std::uint16_t codePage)
      : doubleByte_(characterMode == 1), codePage_(codePage) {}

  // Printer character code of the character at p. `remaining` is the number of
  // bytes left in the text from p on; the byte after p counts as 0 at the end of
  // the text and nothing past `remaining` is read. Returns the bytes used: 2 for a
  // double-byte character (a lead byte at the very end of the text uses 1, so
  // the caller never steps past the end), otherwise 1; 0 when `remaining` is 0
  // (code is then kNoCharCode).
  int PrinterCode(const unsigned char* p, std::size_t remaining, std::uint16_t& code) const;

  // Display code pair of the character at p; `second` is kNoSecondDisplayCode
  // when there is no second code. Same byte rules and result as PrinterCode.
  int DisplayCode(const unsigned char* p, std::size_t remaining, std::uint16_t& first,
                  std::uint16_t& second) const;

  // Barcode data code of one byte: 0 and 0x0D stay, other control bytes and
  // 0x7F become a blank, all others keep their value.
  static std::uint16_t BarcodeDataCode(unsigned char b);

  // Printer code of a blank.
  std::uint16_t SpaceCode() const { return doubleByte_ ? 0x1020 : 0x1420; }

  // True when b starts a double-byte character: only in character mode 1, for
  // the lead bytes of code page 932 (0x81-0x9F, 0xE0-0xFC) whatever the system
  // code page.
  bool IsLeadByte(unsigned char b) const {
    return doubleByte_ && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
  }

  bool IsDoubleByteMode() const { return doubleByte_; }
  std::uint16_t CodePage() const { return codePage_; }

 private:
  std::uint16_t SingleBytePrinterCode(unsigned char b) const;

  bool doubleByte_;
  std::uint16_t codePage_;
};

}  // namespace qx::conv
