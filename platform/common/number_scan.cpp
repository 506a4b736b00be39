#include "qx/platform/number_scan.h"

#include <limits>

namespace qx {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Reads digits in `base` after optional blanks and sign. The magnitude is
// clamped to 64 bits (as the C library's conversion does), then the signed
// result is kept to its low 32 bits.
std::optional<ScannedNumber> Scan(std::string_view text, std::size_t i, int base) {
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // "0x" must be followed by a hex digit: without one, the C run-time reads
  // no number at all (not a 0).
  if (base == 16 && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    if (i + 2 >= text.size() || DigitValue(text[i + 2], 16) < 0) return std::nullopt;
    i += 2;
  }
  std::size_t first = i;
  unsigned long long magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) break;
    if (magnitude > (std::numeric_limits<unsigned long long>::max() - static_cast<unsigned>(d)) /
                        static_cast<unsigned>(base)) {
      overflow = true;
    } else {
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
  }
  if (i == first) return std::nullopt;
  long long value;
  if (base == 10) {
    // strtoll semantics: clamp to the signed 64-bit range.
    if (overflow || magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
      if (negative && !overflow &&
          magnitude == static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1ULL) {
        value = std::numeric_limits<long long>::min();
      } else {
        value = negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
      }
    } else {
      value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    }
  } else {
    // strtoull semantics: clamp to the unsigned 64-bit range, then negate.
    unsigned long long u = overflow ? std::numeric_limits<unsigned long long>::max() : magnitude;
    if (negative) u = 0ULL - u;
    value = static_cast<long long>(u);
  }
  auto low = static_cast<std::uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFULL);
  return ScannedNumber{static_cast<std::int32_t>(low), i};
}

}  // namespace

std::optional<ScannedNumber> ScanDecimal(std::string_view text, std::size_t from) {
  return Scan(text, from, 10);
}

std::optional<ScannedNumber> ScanHex(std::string_view text, std::size_t from) { return Scan(text, from, 16); }

PortNumber ParsePortNumber(std::string_view text) {
  PortNumber p;
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    p.fault = PortNumber::Fault::kNotANumber;
    return p;
  }
  unsigned value = 0;
  for (char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value < 1 || value > 65535) {
    p.fault = PortNumber::Fault::kOutOfRange;
    return p;
  }
  p.value = static_cast<std::uint16_t>(value);
  return p;
}

}  // namespace qx
