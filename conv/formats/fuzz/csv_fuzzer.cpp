// Reads arbitrary bytes as a CSV database and writes its database body.
// Checks that the reader gives the records of the plain reference reader,
// whole and in small blocks, and that the body writer adds up the bytes it
// wrote.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qx::conv::testing::CsvRecords expected = qx::conv::testing::ReferenceCsv(text);
  for (const std::size_t block : {CCsvFile::kReadBlock, std::size_t{7}}) {
    const qx::conv::testing::CsvRecords read = qx::conv::testing::ParseRecords(text, block);
    Check(read.rows >= 0 && read.fieldsPerRow >= 0);
    Check(read.fields.size() <= 2 * size + 2);
    std::size_t bytes = 0;
    for (const std::string& field : read.fields) bytes += field.size();
    Check(bytes <= size);
    Check(read == expected);
  }

  // The body adds up the bytes it wrote.
  std::uint32_t reported = 0;
  {
    CCsvFile csv;
    CDatabaseBody body;
    csv.Parse(text, body);
    CDownloadWriter writer(OutputPath(), true);
    reported = body.Write(csv, writer, 1252, 0);
    Check(writer.Length() - 128 >= 18);
    writer.Close();
  }
  std::FILE* f = std::fopen(OutputPath().c_str(), "rb");
  Check(f != nullptr && std::fseek(f, 128, SEEK_SET) == 0);
  std::uint32_t sum = 0;
  for (int c; (c = std::fgetc(f)) != EOF;) sum += static_cast<std::uint32_t>(c);
  (void)std::fclose(f);  // read only
  Check(sum == reported);
  return 0;
}
