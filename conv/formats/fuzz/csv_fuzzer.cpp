// Reads arbitrary bytes as a CSV database and writes its database body.
// Checks that the reader gives the records of the plain reference reader,
// whole and in small blocks, and that the body writer adds up the bytes it
// wrote.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "../tests/csv_reference.h"
#include "csv_file.h"
#include "database_body.h"
#include "qx/testing/scratch_folder.h"

using namespace qx::conv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const std::string& OutputPath() {
  static const std::string path = qx::test::ScratchFolder::Path("out.xb3");
  return path;
}

// Holds every field handed over against the reference reader's, and hands
// the lines on to a database body when there is one.
class SameAsReference final : public ICsvSink {
 public:
  SameAsReference(const qx::conv::testing::CsvRecords& expected, CDatabaseBody* body)
      : expected_(expected), body_(body) {}
  bool Line(const CCsvFile& csv, std::span<const std::string_view> fields) override {
    for (const std::string_view field : fields)
      Check(next_ < expected_.fields.size() && field == expected_.fields[next_++]);
    return body_ == nullptr || body_->Line(csv, fields);
  }
  void Finish(const CCsvFile& csv) const {
    Check(next_ == expected_.fields.size() && csv.Rows() == expected_.rows &&
          csv.FieldsPerRow() == expected_.fieldsPerRow && !csv.Failed());
  }

 private:
  const qx::conv::testing::CsvRecords& expected_;
  CDatabaseBody* body_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qx::conv::testing::CsvRecords expected = qx::conv::testing::ReferenceCsv(text);
  {
    SameAsReference same(expected, nullptr);
    CCsvFile csv;
    csv.Parse(text, same, 7);
    same.Finish(csv);
  }

  // Read whole, the same records, and a body that adds up the bytes it wrote.
  std::uint32_t reported = 0;
  {
    CDatabaseBody body;
    SameAsReference same(expected, &body);
    CCsvFile csv;
    csv.Parse(text, same);
    same.Finish(csv);
    CDownloadWriter writer(OutputPath(), true);
    reported = body.Write(csv, writer, 1252, 0);
    Check(writer.Length() - 128 >= 18);
    writer.Close();
  }
  std::FILE* f = std::fopen(OutputPath().c_str(), "rb");
  Check(f != nullptr && std::fseek(f, 128, SEEK_SET) == 0);
  std::uint32_t sum = 0;
  unsigned char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) != 0;)
    for (std::size_t i = 0; i < got; ++i) sum += block[i];
  (void)std::fclose(f);  // read only
  Check(sum == reported);
  return 0;
}
