#include "database_fields.h"

#include "qx/platform/files.h"

namespace qx::conv {

// Placeholder until the CSV reader is in: the file must be readable, and its
// first line is split at commas.
std::vector<std::string> ReadDatabaseHeader(Context& ctx, const std::string& path) {
  std::vector<std::string> fields;
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    ctx.Fail(kCsvUnreadable);
    return fields;
  }
  std::string line;
  for (unsigned char c : *bytes) {
    if (c == '\n' || c == '\r') break;
    line.push_back(static_cast<char>(c));
  }
  std::size_t start = 0;
  while (true) {
    auto comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace qx::conv
