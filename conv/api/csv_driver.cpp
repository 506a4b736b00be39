#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  auto lower = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
  };
  // Horspool's search, in either letter case: how far the key may move on
  // when the byte under its last character is b.
  std::array<std::uint8_t, 256> skip;
  skip.fill(static_cast<std::uint8_t>(kKey.size()));
  for (std::size_t i = 0; i + 1 < kKey.size(); ++i) {
    const auto shift = static_cast<std::uint8_t>(kKey.size() - 1 - i);
    skip[static_cast<unsigned char>(kKey[i])] = shift;
    skip[static_cast<unsigned char>(kKey[i] - ('a' - 'A'))] = shift;
  }
  auto matches = [&](const char* at) {
    for (std::size_t i = 0; i < kKey.size(); ++i)
      if (lower(at[i]) != kKey[i]) return false;
    return true;
  };
  // The last bytes of a block stay in front of the next one, so a match
  // may straddle two blocks.
  constexpr std::size_t kCarry = kKey.size() - 1;
  std::vector<char> block(kCarry + (1 << 16));
  std::size_t carried = 0;
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    for (;;) {
      const std::size_t got = file.Read(block.data() + carried, block.size() - carried);
      if (got == 0) return false;
      const char* const end = block.data() + carried + got;
      for (const char* at = block.data(); end - at >= static_cast<std::ptrdiff_t>(kKey.size());) {
        const char last = at[kKey.size() - 1];
        if (lower(last) == kKey.back() && matches(at)) return true;
        at += skip[static_cast<unsigned char>(last)];
      }
      carried = std::min(kCarry, carried + got);
      std::memmove(block.data(), end - carried, carried);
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
