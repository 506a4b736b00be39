#include <string_view>
#include <vector>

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

// True when the file holds the text "DatabaseFile" in any letter case.
// Without it no profile read of the file can name a database, so the file
// need not be parsed as a profile (which costs as much as the conversion
// and several times the file's size in memory).
// A file that cannot be scanned counts as mentioning it.
bool MentionsDatabaseFile(const std::string& path) {
  static constexpr std::string_view kKey = "databasefile";
  std::string window;
  std::vector<char> block(1 << 16);
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    for (;;) {
      const std::size_t got = file.Read(block.data(), block.size());
      if (got == 0) return false;
      // Keep the tail of the previous block so a match may straddle blocks.
      window.erase(0, window.size() > kKey.size() ? window.size() - kKey.size() : 0);
      for (std::size_t i = 0; i < got; ++i) {
        const char c = block[i];
        window.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
      }
      if (window.find(kKey) != std::string::npos) return true;
    }
  } catch (const FileError&) {
    return true;
  }
}

// Completes the header without reading the source as a profile: source time
// (0 when the file cannot be opened) and title from the path, no database
// name.
bool FinishWithoutProfile(Context& ctx, CDownloadWriter& writer, const std::string& csvPath, bool readable) {
  if (!writer.Finish(ctx, kTypeDatabase, "")) return false;
  std::uint8_t fields[20] = {};
  const std::uint64_t time = readable ? FileLastWriteTime(csvPath).value_or(0) : 0;
  for (int i = 0; i < 8; ++i) fields[i] = static_cast<std::uint8_t>(time >> (8 * i));
  std::string title = FileTitle(csvPath);
  title = title.substr(0, title.find('.')).substr(0, 14);
  writer.Seek(20);
  writer.Write(fields, 8);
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

    const bool readable = CanOpen(csvPath);
    if (readable && MentionsDatabaseFile(csvPath)) {
      writer.Finish(ctx, kTypeDatabase, csvPath);
    } else {
      FinishWithoutProfile(ctx, writer, csvPath, readable);
    }
    writer.Close();
    return ctx.lastError == kNoError;
  });
}

}  // namespace qx::conv
