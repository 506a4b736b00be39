#pragma once
// A plain CSV reader for comparisons: the reading rules of CCsvFile done the
// slow and obvious way, one step and one byte at a time, on the whole text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_records.h"

namespace qx::conv::testing {

inline CsvRecords ReferenceCsv(std::string_view raw) {
  // Text mode: CR LF becomes LF.
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  // Physical pieces of at most 8191 characters, each up to its line feed.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || i + 1 - start == 8191) {
      pieces.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  // Logical lines: pieces joined until the line's quote count is even.
  std::vector<std::string> lines;
  std::string line;
  std::size_t quotes = 0;
  for (const std::string& p : pieces) {
    line += p;
    for (char c : p) quotes += c == '"' ? 1 : 0;
    if (quotes % 2 == 0) {
      lines.push_back(line);
      line.clear();
      quotes = 0;
    }
  }
  if (!line.empty()) lines.push_back(line);

  CsvRecords out;
  for (const std::string& l : lines) {
    if (l.find(',') == std::string::npos && l.find("[Template]") != std::string::npos) break;
    const std::string work = l + ",";
    std::int32_t count = 0;
    std::size_t pos = 0;
    while (pos < work.size()) {
      std::size_t i = pos;
      while (i < work.size() && work[i] != ',' && work[i] != '"') ++i;
      if (i == work.size()) break;
      if (work[i] == ',') {
        std::string field = work.substr(pos, i - pos);
        if (i == work.size() - 1 && !field.empty() && field.back() == '\n') field.pop_back();
        out.fields.push_back(field);
        ++count;
        pos = i + 1;
        continue;
      }
      std::string field;
      std::size_t j = i + 1;
      bool closed = false;
      for (; j < work.size(); ++j) {
        if (work[j] != '"') {
          field += work[j];
        } else if (j + 1 < work.size() && work[j + 1] == '"') {
          field += '"';
          ++j;
        } else {
          closed = true;
          break;
        }
      }
      if (!closed) break;
      out.fields.push_back(field);
      ++count;
      const std::size_t comma = work.find(',', j + 1);
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    if (out.fieldsPerRow == 0) out.fieldsPerRow = count;
    ++out.rows;
  }
  return out;
}

}  // namespace qx::conv::testing
