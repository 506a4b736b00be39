/*
 * Turns the text of a language file into a StringTable, taking one line at a time off the front of
 * the input. Blank and comment lines are skipped, and the first malformed line discards the whole
 * table, so a caller never gets a partial one.
 */
#include "app/language.h"

#include "app/text.h"
#include "qx/platform/utf8.h"

namespace qx::devset {

std::u16string StringTable::Load(std::uint32_t id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::u16string() : it->second;
}

std::optional<StringTable> ParseStringTable(std::string_view bytes) {
  if (bytes.size() > kMaxLanguageFileSize) return std::nullopt;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  StringTable table;
  while (!bytes.empty()) {
    auto eol = bytes.find('\n');
    std::string_view line = bytes.substr(0, eol);
    // A last line without a newline is still parsed; the input then becomes empty, which ends the
    // loop.
    bytes = eol == std::string_view::npos ? std::string_view() : bytes.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] == '#') continue;
    std::uint32_t id = 0;
    std::size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      id = id * 10 + static_cast<std::uint32_t>(line[i] - '0');
      // Tested after every digit, so id cannot overflow. Leading zeros count as digits: 005017 has
      // six and is rejected.
      if (++digits > 5 || id > 65535) return std::nullopt;
      ++i;
    }
    if (digits == 0) return std::nullopt;
    std::size_t blanks = i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == blanks || i == line.size() || line[i] != '"') return std::nullopt;
    ++i;
    std::string text;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\') {
        text += c;
        continue;
      }
      // A backslash at the end of the line has nothing to escape.
      if (i == line.size()) return std::nullopt;
      char e = line[i++];
      switch (e) {
        case 'n':
          text += '\n';
          break;
        case 't':
          text += '\t';
          break;
        case '\\':
          text += '\\';
          break;
        case '"':
          text += '"';
          break;
        default:
          return std::nullopt;
      }
    }
    if (!closed) return std::nullopt;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Only blanks may follow the closing quote; even a # comment there makes the file invalid.
    if (i != line.size()) return std::nullopt;
    // A repeated id replaces the earlier text.
    table.Set(id, Utf8ToUtf16(text));
  }
  return table;
}

}  // namespace qx::devset
