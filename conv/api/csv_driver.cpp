#include "csv_file.h"
#include "database_body.h"
#include "download_writer.h"
#include "drivers.h"
#include "qx/platform/files.h"
#include "qx/platform/system_info.h"

namespace qx::conv {
namespace {

bool CanOpen(const std::string& path) {
  try {
    CBinaryFile probe(path, CBinaryFile::Mode::kRead);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

// Completes the header of a database whose CSV file cannot be opened: no
// source time, the title taken from the path.
bool FinishWithoutSource(Context& ctx, CDownloadWriter& writer, const std::string& csvPath) {
  if (!writer.Finish(ctx, kTypeDatabase, "")) return false;
  std::string title = FileTitle(csvPath);
  title = title.substr(0, title.find('.')).substr(0, 14);
  writer.Seek(32);
  writer.Write(title.data(), title.size());
  return true;
}

}  // namespace

bool ConvertCsv(Context& ctx, const std::string& csvPath, const std::string& downloadPath) {
  ctx.lastError = kNoError;
  return RunDriver(ctx, [&] {
    CCsvFile csv;
    if (!csv.Read(csvPath)) ctx.Fail(kCsvUnreadable);

    CDownloadWriter writer(downloadPath, true);
    WriteDatabaseBody(csv, writer, AnsiCodePage(), CurrentLocalFileTime());

    // Even length; a length that is a multiple of 256 (measured before the
    // pad byte) gets one more zero word.
    const std::int64_t length = writer.Length();
    writer.SeekToEnd();
    if (length % 2 != 0) writer.WriteByte(0);
    if (length % 256 == 0) writer.WriteWord(0);

    if (CanOpen(csvPath)) {
      writer.Finish(ctx, kTypeDatabase, csvPath);
    } else {
      FinishWithoutSource(ctx, writer, csvPath);
    }
    writer.Close();
    return ctx.lastError == kNoError;
  });
}

}  // namespace qx::conv
