// Decoder of database bodies (type 512): code page, counts, conversion
// time, the key index and the rows with their fields.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "inspect.h"
#include "printer_text.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

// Rows and keys listed in full; the rest are counted.
constexpr std::size_t kListed = 200;

// The fields of a row as text of the body's code page, when some byte is
// not ASCII (there the bytes alone do not say which characters they are);
// else "".
std::string RowText(const DatabaseRow& row, std::uint16_t codePage) {
  // One byte of 0x80 or above in a single field is enough to decode the whole row, so the text
  // line repeats the plain ASCII fields too and its columns match those of the byte line.
  const bool helps = std::any_of(row.fields.begin(), row.fields.end(), [](Bytes field) {
    return std::any_of(field.begin(), field.end(), [](std::uint8_t b) { return b >= 0x80; });
  });
  if (!helps) return {};
  std::string s;
  for (std::size_t f = 0; f < row.fields.size(); ++f) {
    const std::string_view bytes(reinterpret_cast<const char*>(row.fields[f].data()), row.fields[f].size());
    s += (f == 0 ? "\"" : " | \"") + QuotedText(DecodeFieldText(bytes, codePage)) + "\"";
  }
  return s;
}

}  // namespace

// Works byte by byte without knowing the code page, so a double-byte character falls apart: 0x83
// 0x5C comes out as \x83\\, its second byte being escaped like a backslash of its own. Quotes are
// escaped because the callers put the result between quotes.
std::string QuotedBytes(Bytes bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      s += "\\n";
    } else if (b == '\t') {
      s += "\\t";
    } else if (b == '"' || b == '\\') {
      s.push_back('\\');
      s.push_back(static_cast<char>(b));
    } else if (b >= 0x20 && b < 0x7F) {
      s.push_back(static_cast<char>(b));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      s += buf;
    }
  }
  return s;
}

// Only a body too short for its head ends the listing early. Any other disagreement between
// announced and found counts is noted in parentheses and printing goes on with what was decoded.
void InspectDatabaseBody(Bytes body, std::ostream& out) {
  out << "database body\n";
  const DatabaseBody d = DecodeDatabaseBody(body);
  if (d.tooShort) {
    out << "  (too short for its 18-byte head: " << body.size() << " bytes)\n";
    HexDump(body, out, "  ");
    return;
  }
  out << "  code page " << d.codePage << ", " << d.rows << " rows, " << d.fields << " fields per row\n";
  // The highest word comes first, and substr(2) drops the prefix of the later three, so the four
  // words read as one number of sixteen digits with a single prefix.
  out << "  converted (local) " << Hex(d.time[3], 4) << Hex(d.time[2], 4).substr(2)
      << Hex(d.time[1], 4).substr(2) << Hex(d.time[0], 4).substr(2) << "\n";
  out << "  key index " << d.indexSize << " bytes";
  if (d.indexSize > d.indexAvailable) out << " (only " << d.indexAvailable << " bytes follow)";
  out << "\n";
  if (d.rows > 65000) out << "  (more than 65000 rows)\n";
  if (d.fields > 100) out << "  (more than 100 fields per row)\n";
  // Stops at the decoded keys, not at the announced row count, which may be larger.
  for (std::size_t k = 0; k < d.keys.size() && k < kListed; ++k) {
    out << "  key " << k << " \"" << QuotedBytes(d.keys[k].key) << "\" -> row at " << d.keys[k].offset;
    if (d.keys[k].tag != 0xF00E) out << "  (end word " << Hex(d.keys[k].tag, 4) << "!)";
    out << "\n";
  }
  if (d.keysCutAt > 0) out << "  (key index ends inside an entry: " << d.keysCutAt << " bytes)\n";
  if (d.keys.size() > kListed) out << "  ... " << d.keys.size() - kListed << " more keys\n";
  if (d.keys.size() != d.rows) out << "  (" << d.keys.size() << " keys for " << d.rows << " rows)\n";
  if (d.pad) out << "  (pad byte at the end)\n";
  out << "  row area " << d.areaSize << " bytes\n";
  for (std::size_t n = 0; n < d.data.size() && n < kListed; ++n) {
    const DatabaseRow& row = d.data[n];
    out << "  row " << n << " at " << row.at << ":";
    for (std::size_t f = 0; f < row.fields.size(); ++f)
      out << (f == 0 ? " " : " | ") << '"' << QuotedBytes(row.fields[f]) << '"';
    if (row.fields.size() != d.fields) out << "  (" << row.fields.size() << " fields)";
    // Keys and rows are paired by position: key 3 should hold the offset at which row 3 was found.
    // The size test comes first because there may be fewer keys than rows.
    if (n < d.keys.size() && d.keys[n].offset != row.at)
      out << "  (key index says " << d.keys[n].offset << ")";
    if (!row.ended) out << "  (no row end bytes)";
    out << "\n";
    // RowText gives "" for a pure ASCII row, which then gets no second line.
    if (const std::string text = RowText(row, d.codePage); !text.empty()) out << "    text " << text << "\n";
  }
  if (d.data.size() > kListed) out << "  ... " << d.data.size() - kListed << " more rows\n";
  if (d.data.size() != d.rows)
    out << "  (" << d.data.size() << " rows in the row area for " << d.rows << " announced)\n";
}

}  // namespace qx::conv::inspect
