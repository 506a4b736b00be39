#include "database_fields.h"

#include <algorithm>

#include "csv_file.h"

namespace qx::conv {

std::vector<std::string> ReadDatabaseHeader(Context& ctx, const std::string& path) {
  std::vector<std::string> fields;
  CCsvFile csv;
  if (!csv.Read(path)) {
    ctx.Fail(kCsvUnreadable);
    return fields;
  }
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(csv.FieldsPerRow(), 0)), csv.FieldCount());
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view field = csv.Field(i);
    // Fields compare as text: a zero byte ends them.
    fields.emplace_back(field.substr(0, field.find('\0')));
  }
  return fields;
}

}  // namespace qx::conv
