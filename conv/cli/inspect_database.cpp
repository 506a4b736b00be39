// Decoder of database bodies (type 512): code page, counts, conversion
// time, the key index and the rows with their fields.
#include <algorithm>
#include <cstdio>

#include "inspect.h"

namespace qx::conv::inspect {
namespace {

// Rows and keys listed in full; the rest are counted.
constexpr std::size_t kListed = 200;

constexpr std::uint8_t kTab = 0x09;

// Position of the row end bytes 0E F0 at or after `from`, or the size.
std::size_t RowEnd(Bytes area, std::size_t from) {
  for (std::size_t i = from; i + 1 < area.size(); ++i) {
    if (area[i] == 0x0E && area[i + 1] == 0xF0) return i;
  }
  return area.size();
}

struct KeyEntry {
  std::string key;
  std::uint32_t offset = 0;
};

// The key index: key bytes up to 0x09, the row offset, the word 0xF00E.
std::vector<KeyEntry> KeyIndex(Bytes index, std::ostream& out) {
  std::vector<KeyEntry> keys;
  std::size_t i = 0;
  while (i < index.size()) {
    std::size_t tab = i;
    while (tab < index.size() && index[tab] != kTab) ++tab;
    Cursor c(index.subspan(std::min(tab + 1, index.size())));
    KeyEntry e;
    std::uint16_t tag = 0;
    if (tab >= index.size() || !c.Dword(e.offset) || !c.Word(tag)) {
      out << "  (key index ends inside an entry: " << index.size() - i << " bytes)\n";
      break;
    }
    e.key = QuotedBytes(index.subspan(i, tab - i));
    if (keys.size() < kListed) {
      out << "  key " << keys.size() << " \"" << e.key << "\" -> row at " << e.offset;
      if (tag != 0xF00E) out << "  (end word " << Hex(tag, 4) << "!)";
      out << "\n";
    }
    keys.push_back(std::move(e));
    i = tab + 1 + 6;
  }
  if (keys.size() > kListed) out << "  ... " << keys.size() - kListed << " more keys\n";
  return keys;
}

}  // namespace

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

void InspectDatabaseBody(Bytes body, std::ostream& out) {
  out << "database body\n";
  Cursor c(body);
  std::uint16_t codePage = 0, rows = 0, fields = 0, time[4] = {};
  std::uint32_t indexSize = 0;
  bool whole = c.Word(codePage) && c.Word(rows) && c.Word(fields);
  for (auto& t : time) whole = whole && c.Word(t);
  whole = whole && c.Dword(indexSize);
  if (!whole) {
    out << "  (too short for its 18-byte head: " << body.size() << " bytes)\n";
    HexDump(body, out, "  ");
    return;
  }
  out << "  code page " << codePage << ", " << rows << " rows, " << fields << " fields per row\n";
  out << "  converted (local) " << Hex(time[3], 4) << Hex(time[2], 4).substr(2) << Hex(time[1], 4).substr(2)
      << Hex(time[0], 4).substr(2) << "\n";
  out << "  key index " << indexSize << " bytes";
  if (indexSize > c.Remaining()) out << " (only " << c.Remaining() << " bytes follow)";
  out << "\n";
  if (rows > 65000) out << "  (more than 65000 rows)\n";
  if (fields > 100) out << "  (more than 100 fields per row)\n";
  const std::vector<KeyEntry> keys = KeyIndex(c.Take(indexSize), out);
  if (keys.size() != rows) out << "  (" << keys.size() << " keys for " << rows << " rows)\n";

  Bytes area = c.Take(c.Remaining());
  // A pad byte makes the body even; it follows the last row's end bytes.
  if (area.size() >= 3 && area.back() == 0 && area[area.size() - 3] == 0x0E &&
      area[area.size() - 2] == 0xF0) {
    area = area.first(area.size() - 1);
    out << "  (pad byte at the end)\n";
  }
  out << "  row area " << area.size() << " bytes\n";
  std::size_t at = 0, n = 0;
  while (at < area.size()) {
    const std::size_t end = RowEnd(area, at);
    if (n < kListed) {
      out << "  row " << n << " at " << at << ":";
      std::size_t from = at, count = 0;
      for (std::size_t i = at; i <= end; ++i) {
        if (i == end || area[i] == kTab) {
          out << (count == 0 ? " " : " | ") << '"' << QuotedBytes(area.subspan(from, i - from)) << '"';
          from = i + 1;
          ++count;
        }
      }
      if (count != fields) out << "  (" << count << " fields)";
      if (n < keys.size() && keys[n].offset != at) out << "  (key index says " << keys[n].offset << ")";
      if (end == area.size()) out << "  (no row end bytes)";
      out << "\n";
    }
    ++n;
    at = end + 2;
  }
  if (n > kListed) out << "  ... " << n - kListed << " more rows\n";
  if (n != rows) out << "  (" << n << " rows in the row area for " << rows << " announced)\n";
}

}  // namespace qx::conv::inspect
