#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

// Result of scanning one number the way the C library's "%d" / "%x" do:
// leading blanks skipped, then as many characters as fit. `value` is the
// number (clamped to 64 bits, then kept to its low 32 bits); `end` is the
// index just after the last character used. Empty when no digit was read.
struct ScannedNumber {
  std::int32_t value;
  std::size_t end;
};

std::optional<ScannedNumber> ScanDecimal(std::string_view text, std::size_t from = 0);
// Accepts an optional sign and an optional 0x / 0X prefix.
std::optional<ScannedNumber> ScanHex(std::string_view text, std::size_t from = 0);

// A TCP port number as written in port names and device URIs: one to five
// decimal digits and nothing else, in 1-65535.
struct PortNumber {
  enum class Fault { kNone, kNotANumber, kOutOfRange } fault = Fault::kNone;
  std::uint16_t value = 0;
};
PortNumber ParsePortNumber(std::string_view text);

}  // namespace qx
