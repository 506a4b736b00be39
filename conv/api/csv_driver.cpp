#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "csv_file.h"
#include "csv_scan.h"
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

// Looks for the text "DatabaseFile", in any letter case, in bytes handed
// over block after block (a match may straddle two blocks). Without it no
// profile read of the file can name a database, so the file need not be
// parsed as a profile (which costs as much as the conversion and several
// times the file's size in memory).
class DatabaseFileMention {
 public:
  bool Found() const { return found_; }

  void Feed(const char* p, std::size_t n) {
    if (found_ || n == 0) return;
    // The last bytes of the previous block in front of this one's first.
    if (carried_ != 0) {
      std::array<char, 2 * kCarry> joint;
      const std::size_t more = std::min(n, kCarry);
      std::memcpy(joint.data(), carry_.data(), carried_);
      std::memcpy(joint.data() + carried_, p, more);
      if (Search(joint.data(), carried_ + more)) {
        found_ = true;
        return;
      }
    }
    if (Search(p, n)) {
      found_ = true;
      return;
    }
    if (n >= kCarry) {
      std::memcpy(carry_.data(), p + n - kCarry, kCarry);
      carried_ = kCarry;
    } else {
      const std::size_t keep = std::min(kCarry - n, carried_);
      std::memmove(carry_.data(), carry_.data() + carried_ - keep, keep);
      std::memcpy(carry_.data() + keep, p, n);
      carried_ = keep + n;
    }
  }

 private:
  static constexpr std::string_view kKey = "databasefile";
  static constexpr std::size_t kCarry = kKey.size() - 1;

  static bool Search(const char* p, std::size_t n) { return csvscan::FindWord(p, p + n, kKey) != p + n; }

  std::array<char, kCarry> carry_{};
  std::size_t carried_ = 0;
  bool found_ = false;
};

// A file's bytes on their way to the reader, shown to the search first.
class WatchedInput final : public ICsvInput {
 public:
  WatchedInput(CBinaryFile& file, DatabaseFileMention& mention) : file_(file), mention_(mention) {}
  std::size_t Read(char* into, std::size_t size) override {
    const std::size_t got = file_.Read(into, size);
    mention_.Feed(into, got);
    return got;
  }

 private:
  CBinaryFile& file_;
  DatabaseFileMention& mention_;
};

// Reads the CSV file at `path` once into `body`; true when the file
// mentions "DatabaseFile" anywhere, past its data too (a file that cannot be
// read through counts as mentioning it).
bool ReadCsv(const std::string& path, CCsvFile& reader, CDatabaseBody& body) {
  DatabaseFileMention mention;
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    WatchedInput input(file, mention);
    if (!reader.Read(input, body)) return true;
    std::vector<char> block(CCsvFile::kReadBlock);
    while (!mention.Found()) {
      const std::size_t got = file.Read(block.data(), block.size());
      if (got == 0) break;
      mention.Feed(block.data(), got);
    }
    return mention.Found();
  } catch (const FileError&) {
    CCsvBytesInput unreadable({}, 1, true);
    reader.Read(unreadable, body);
    return true;
  }
}

// Completes the header without reading the source as a profile: source time
// (0 when the file cannot be opened) and title from the path, no database
// name.
bool FinishWithoutProfile(Context& ctx, CDownloadWriter& writer, const std::string& csvPath, bool readable,
                          std::uint32_t bodySum) {
  if (!writer.Finish(ctx, kTypeDatabase, "", nullptr, bodySum)) return false;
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
    CDatabaseBody body;
    const bool mentions = ReadCsv(csvPath, csv, body);
    if (csv.Failed()) ctx.Fail(kCsvUnreadable);

    CDownloadWriter writer(downloadPath, true);
    const std::uint32_t sum = body.Write(csv, writer, AnsiCodePage(), CurrentLocalFileTime());

    // Even length; a length that is a multiple of 256 (measured before the
    // pad byte) gets one more zero word. Zeros leave the body's sum as it is.
    const std::int64_t length = writer.Length();
    writer.SeekToEnd();
    if (length % 2 != 0) writer.WriteByte(0);
    if (length % 256 == 0) writer.WriteWord(0);

    const bool readable = CanOpen(csvPath);
    if (readable && mentions) {
      writer.Finish(ctx, kTypeDatabase, csvPath, nullptr, sum);
    } else {
      FinishWithoutProfile(ctx, writer, csvPath, readable, sum);
    }
    writer.Close();
    return ctx.lastError == kNoError;
  });
}

}  // namespace qx::conv
