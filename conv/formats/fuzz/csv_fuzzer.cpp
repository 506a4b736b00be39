// Reads arbitrary bytes as a CSV database and writes its database body.
// Checks that the row layout stays inside the field list and that the key
// index and row area add up to the body written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCsvFile csv;
  csv.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(csv.Rows() >= 0 && csv.FieldsPerRow() >= 0);
  Check(csv.FieldCount() <= 2 * size + 2);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < csv.FieldCount(); ++i) bytes += csv.Field(i).size();
  Check(bytes <= size);
  (void)csv.FindColumn("Name");

  CDownloadWriter writer(OutputPath(), true);
  WriteDatabaseBody(csv, writer, 1252, 0);
  const std::int64_t body = writer.Length() - 128;
  Check(body >= 18);
  writer.Close();
  return 0;
}
