#pragma once
// Everything a CSV read gives, kept for comparisons: all fields of all
// lines in order, the row count and the fields per row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv_file.h"

namespace qx::conv::testing {

struct CsvRecords {
  std::vector<std::string> fields;
  std::int32_t rows = 0;
  std::int32_t fieldsPerRow = 0;

  bool operator==(const CsvRecords&) const = default;
};

// Collects the fields CCsvFile hands over.
class CsvRecordsSink final : public ICsvSink {
 public:
  bool Line(const CCsvFile&, std::span<const std::string_view> fields) override {
    for (const std::string_view f : fields) records.fields.emplace_back(f);
    return true;
  }
  CsvRecords records;
};

inline CsvRecords Records(CsvRecordsSink& sink, const CCsvFile& csv) {
  sink.records.rows = csv.Rows();
  sink.records.fieldsPerRow = csv.FieldsPerRow();
  return sink.records;
}

// What CCsvFile reads from raw bytes handed over in blocks of `block`.
inline CsvRecords ParseRecords(std::string_view bytes, std::size_t block = CCsvFile::kReadBlock) {
  CsvRecordsSink sink;
  CCsvFile csv;
  csv.Parse(bytes, sink, block);
  return Records(sink, csv);
}

}  // namespace qx::conv::testing
