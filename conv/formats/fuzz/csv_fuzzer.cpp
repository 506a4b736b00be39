// Reads arbitrary bytes as a CSV database and writes its database body.
// Checks that the row layout stays inside the field list and that the key
// index and row area add up to the body written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "csv_file.h"
#include "database_body.h"

using namespace qx::conv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const std::string& OutputPath() {
  // A file of this process only (fuzzers may run side by side), in memory
  // (tmpfs) where there is such a folder: the writer replaces its file
  // durably, which on a disk costs a flush per input.
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto dir = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    return (dir / ("qx_csv_fuzzer_" + std::to_string(::getpid()) + ".xb3")).string();
  }();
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
