/*
 * Turns the decoders' structures into text on a caller's stream and keeps no state between calls.
 * InspectFile tries the download header first; when that is valid, it is printed and the bytes
 * from 128 on go to the body printer for its type. Otherwise the same bytes are offered to the
 * package printer, whose answer becomes the result. The remaining functions format numbers, raw
 * bytes and character codes for these printers.
 */
#include "inspect.h"

#include <cstdio>

#include "qx/platform/program_io.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

// The digit count is a minimum: Hex(0x2A, 4) gives "0x002A", while Hex(0x12345, 4) still shows all
// five digits.
std::string Hex(std::uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// Offsets count from the start of the span passed in, not of the file. With the default limit, 300
// bytes print as 16 lines and then "... 44 more bytes".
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

// The high byte selects the plane and the low byte the cell. 0x1041 gives "A"; 0x2041, in another
// plane, gives "<2041>".
std::string CharName(std::uint16_t code) {
  const std::uint8_t plane = static_cast<std::uint8_t>(code >> 8);
  const std::uint8_t cell = static_cast<std::uint8_t>(code);
  if ((plane == 0x10 || plane == 0x14) && cell >= 0x20 && cell < 0x7F)
    return std::string(1, static_cast<char>(cell));
  char buf[16];
  std::snprintf(buf, sizeof buf, "<%04X>", code);
  return buf;
}

namespace {

// Calendar date and time of a file time (UTC), without the C library's
// time functions, which differ between systems.
std::string FileTimeText(std::uint64_t ticks) {
  if (ticks == 0) return "none";
  // File times count 100 ns ticks from 1601; the constant is the seconds from then to 1970.
  const std::int64_t secs = static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
  // Division rounds toward zero, so earlier times are shifted to round down: second -1 becomes day
  // -1 with 86399 seconds left, 23:59:59.
  std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::int64_t rest = secs - days * 86400;
  // Days since 1970-01-01 to year, month, day (proleptic Gregorian).
  days += 719468;
  // Days now count from 1 March of year 0, which puts the leap day last in its year. An era is 400
  // years, or 146097 days. For 1970-01-01 the count is 719468: era 4, day 135080 of it, year 369,
  // day 306 of that year.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 gives month 10, January, and the year moves on by one
  // below: 369 + 1600 + 1 = 1970.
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

// Prints nothing when it returns false, so InspectFile can go on to the package format. Mismatches
// of checksum or length are reported in the text and do not change the result.
bool InspectHeader(Bytes file, std::ostream& out) {
  const DownloadHeader h = DecodeHeader(file);
  if (!h.valid) return false;
  const std::uint16_t type = h.type, checksum = h.checksum;
  const std::uint32_t length = h.bodyLength, timeLo = h.timeLo, timeHi = h.timeHi;
  // Wrapping at 32 bits leaves the low 16 bits, the part compared, intact. A body of 300 bytes of
  // 0xFF sums to 0x12AD4 and matches a checksum of 0x2AD4.
  std::uint32_t sum = 0;
  for (std::size_t i = 128; i < file.size(); ++i) sum += file[i];
  const std::uint64_t time = timeLo | (static_cast<std::uint64_t>(timeHi) << 32);
  out << "download header\n";
  out << "  type          " << type << " (" << FileTypeName(type) << ")\n";
  out << "  checksum      " << Hex(checksum, 4)
      << ((sum & 0xFFFF) == checksum ? " (matches body)" : " (body sums to " + Hex(sum & 0xFFFF, 4) + ")")
      << "\n";
  out << "  body length   " << length
      << (length == file.size() - 128 ? " (matches file)"
                                      : " (file body is " + std::to_string(file.size() - 128) + ")")
      << "\n";
  // The second "0x" is cut off so that both halves read as one 16-digit number.
  out << "  source time   " << Hex(timeHi, 8) << Hex(timeLo, 8).substr(2) << " (" << FileTimeText(time)
      << " UTC)\n";
  // File titles, written by the converter from ANSI paths: in UTF-8 for the
  // output, as every text the inspector prints.
  out << "  title         \"" << Utf8FromAnsiPath(h.title) << "\"\n";
  out << "  database      \"" << Utf8FromAnsiPath(h.database) << "\"\n";
  return true;
}

bool InspectFile(Bytes file, std::ostream& out) {
  if (InspectHeader(file, out)) {
    const Bytes body = file.subspan(128);
    switch (static_cast<FileType>(DecodeHeader(file).type)) {
      case FileType::kTemplate:
        InspectTemplateBody(body, out);
        break;
      case FileType::kDatabase:
        InspectDatabaseBody(body, out);
        break;
      case FileType::kBitmap:
        InspectBitmapBody(body, out);
        break;
      case FileType::kMessageTable:
        InspectMessageBody(body, out);
        break;
      default:
        out << "body (unknown type)\n";
        HexDump(body, out, "  ");
    }
    return true;
  }
  return InspectPackage(file, out);
}

std::string QuotedText(const std::u16string& text) {
  std::u16string quoted;
  for (char16_t c : text) {
    if (c == u'\n') {
      quoted += u"\\n";
    } else if (c == u'\t') {
      quoted += u"\\t";
    } else if (c == u'"' || c == u'\\') {
      quoted.push_back(u'\\');
      quoted.push_back(c);
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      quoted.append(buf, buf + 6);
    } else {
      quoted.push_back(c);
    }
  }
  return WideToTerminal(quoted);
}

std::string DecodedNote(const std::u16string& text, const std::vector<std::uint16_t>& codes, bool display) {
  bool helps = false;
  for (std::uint16_t code : codes) {
    // With display set, the codes are tested as characters themselves, and 0x5C counts as not
    // ASCII; otherwise they are split into plane and cell as in CharName. One code that fails is
    // enough to bring the note.
    const bool ascii = display ? (code >= 0x20 && code < 0x7F && code != 0x5C)
                               : ((code >> 8) == 0x10 || (code >> 8) == 0x14) && (code & 0xFF) >= 0x20 &&
                                     (code & 0xFF) < 0x7F;
    if (!ascii) helps = true;
  }
  if (!helps) return {};
  return ", text \"" + QuotedText(text) + "\"";
}

}  // namespace qx::conv::inspect
