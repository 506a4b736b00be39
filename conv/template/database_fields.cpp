#include "database_fields.h"

#include "csv_file.h"

namespace qx::conv {
namespace {

// Keeps the fields of the first line that has any.
class FirstRow final : public ICsvSink {
 public:
  explicit FirstRow(std::vector<std::string>& fields) : fields_(fields) {}
  bool Line(const CCsvFile&, std::span<const std::string_view> fields) override {
    if (!fields_.empty() || fields.empty()) return true;
    // Fields compare as text: a zero byte ends them.
    for (const std::string_view field : fields) fields_.emplace_back(field.substr(0, field.find('\0')));
    return true;
  }

 private:
  std::vector<std::string>& fields_;
};

}  // namespace

std::vector<std::string> ReadDatabaseHeader(Context& ctx, const std::string& path) {
  std::vector<std::string> fields;
  FirstRow first(fields);
  CCsvFile csv;
  // The file is read to its end as the database conversion reads it, so a
  // file it could not read gives no fields here either.
  if (!csv.Read(path, first)) {
    ctx.Fail(kCsvUnreadable);
    fields.clear();
  }
  return fields;
}

}  // namespace qx::conv
