#include "inspect.h"

#include <cstdio>

#include "decode.h"
#include "qx/platform/system_info.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::conv::inspect {
namespace {
constexpr std::uint16_t kJapaneseCodePage = 932;
}  // namespace

bool Cursor::Word(std::uint16_t& v) {
  if (Remaining() < 2) return false;
  v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool Cursor::Dword(std::uint32_t& v) {
  std::uint16_t lo = 0, hi = 0;
  if (Remaining() < 4) return false;
  Word(lo);
  Word(hi);
  v = lo | (static_cast<std::uint32_t>(hi) << 16);
  return true;
}

bool Cursor::Byte(std::uint8_t& v) {
  if (Remaining() < 1) return false;
  v = bytes_[pos_++];
  return true;
}

bool Cursor::PeekWord(std::uint16_t& v) const {
  if (Remaining() < 2) return false;
  v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  return true;
}

bool Cursor::Skip(std::size_t n) {
  if (Remaining() < n) return false;
  pos_ += n;
  return true;
}

Bytes Cursor::Take(std::size_t n) {
  n = std::min(n, Remaining());
  Bytes part = bytes_.subspan(pos_, n);
  pos_ += n;
  return part;
}

std::string Hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

void HexDump(Bytes bytes, std::ostream& out, const std::string& indent, std::size_t limit) {
  const std::size_t n = std::min(bytes.size(), limit);
  for (std::size_t i = 0; i < n; i += 16) {
    out << indent;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04zx ", i);
    out << buf;
    for (std::size_t j = i; j < i + 16 && j < n; ++j) {
      std::snprintf(buf, sizeof buf, " %02X", bytes[j]);
      out << buf;
    }
    out << '\n';
  }
  if (bytes.size() > limit) out << indent << "... " << (bytes.size() - limit) << " more bytes\n";
}

std::string CharName(std::uint16_t code) {
  const std::uint8_t plane = static_cast<std::uint8_t>(code >> 8);
  const std::uint8_t cell = static_cast<std::uint8_t>(code);
  if ((plane == 0x10 || plane == 0x14) && cell >= 0x20 && cell < 0x7F) return std::string(1, static_cast<char>(cell));
  char buf[16];
  std::snprintf(buf, sizeof buf, "<%04X>", code);
  return buf;
}

namespace {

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

const char* TypeName(std::uint16_t type) {
  switch (type) {
    case 256: return "template";
    case 512: return "database";
    case 2048: return "bitmap";
    case 2304: return "message table";
    default: return "unknown";
  }
}

// Calendar date and time of a file time (UTC), without the C library's
// time functions, which differ between systems.
std::string FileTimeText(std::uint64_t ticks) {
  if (ticks == 0) return "none";
  const std::int64_t secs = static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
  std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::int64_t rest = secs - days * 86400;
  // Days since 1970-01-01 to year, month, day (proleptic Gregorian).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return buf;
}

}  // namespace

bool InspectHeader(Bytes file, std::ostream& out) {
  const DownloadHeader h = DecodeHeader(file);
  if (!h.valid) return false;
  const std::uint16_t type = h.type, checksum = h.checksum;
  const std::uint32_t length = h.bodyLength, timeLo = h.timeLo, timeHi = h.timeHi;
  std::uint32_t sum = 0;
  for (std::size_t i = 128; i < file.size(); ++i) sum += file[i];
  const std::uint64_t time = timeLo | (static_cast<std::uint64_t>(timeHi) << 32);
  out << "download header\n";
  out << "  type          " << type << " (" << TypeName(type) << ")\n";
  out << "  checksum      " << Hex(checksum, 4)
      << ((sum & 0xFFFF) == checksum ? " (matches body)" : " (body sums to " + Hex(sum & 0xFFFF, 4) + ")") << "\n";
  out << "  body length   " << length
      << (length == file.size() - 128 ? " (matches file)" : " (file body is " + std::to_string(file.size() - 128) + ")")
      << "\n";
  out << "  source time   " << Hex(timeHi, 8) << Hex(timeLo, 8).substr(2) << " (" << FileTimeText(time) << " UTC)\n";
  out << "  title         \"" << h.title << "\"\n";
  out << "  database      \"" << h.database << "\"\n";
  return true;
}

bool InspectFile(Bytes file, std::ostream& out) {
  if (InspectHeader(file, out)) {
    const std::uint16_t type = static_cast<std::uint16_t>(file[6] | (file[7] << 8));
    const Bytes body = file.subspan(128);
    switch (type) {
      case 256: InspectTemplateBody(body, out); break;
      case 512: InspectDatabaseBody(body, out); break;
      case 2048: InspectBitmapBody(body, out); break;
      case 2304: InspectMessageBody(body, out); break;
      default:
        out << "body (unknown type)\n";
        HexDump(body, out, "  ");
    }
    return true;
  }
  return InspectPackage(file, out);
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

std::string DecodedNote(const std::u16string& text, const std::vector<std::uint16_t>& codes, bool display) {
  bool helps = false;
  for (std::uint16_t code : codes) {
    const bool ascii = display ? (code >= 0x20 && code < 0x7F && code != 0x5C)
                               : ((code >> 8) == 0x10 || (code >> 8) == 0x14) && (code & 0xFF) >= 0x20 &&
                                     (code & 0xFF) < 0x7F;
    if (!ascii) helps = true;
  }
  if (!helps) return {};
  return ", text \"" + WideToTerminal(text) + "\"";
}

}  // namespace qx::conv::inspect
