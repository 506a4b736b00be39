/*
 * Keeps a 128-byte header image in memory and writes it in front of a body that callers add as
 * bytes and little-endian numbers. The header goes out twice: Begin writes it first, so that the
 * body starts at byte 128, and Finish fills in what depends on the complete body and the source,
 * then calls Begin again. The order is therefore Begin, the body, PadToEven where an even length
 * is needed, then Finish. Finish takes the body length from the file's length.
 */
#include "download_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "byte_sum.h"
#include "qx/platform/files.h"

namespace qx::conv {
namespace {

void PutWord(std::array<std::uint8_t, kDownloadHeaderSize>& h, std::size_t at, std::uint16_t v) {
  h[at] = static_cast<std::uint8_t>(v);
  h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Low word first, so the bytes are little-endian: 0x00012345 is stored as 45 23 01 00.
void PutDword(std::array<std::uint8_t, kDownloadHeaderSize>& h, std::size_t at, std::uint32_t v) {
  PutWord(h, at, static_cast<std::uint16_t>(v));
  PutWord(h, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The text up to (not including) its first '.'.
std::string CutAtDot(const std::string& s) { return s.substr(0, s.find('.')); }

}  // namespace

CDownloadWriter::CDownloadWriter() { FillHeader(); }

CDownloadWriter::CDownloadWriter(const std::string& path, bool create)
    : CBinaryFile(path, create ? Mode::kCreateReadWrite : Mode::kReadWrite) {
  FillHeader();
  // The image takes over the existing file's header, so a later Finish keeps the header bytes it
  // does not set itself.
  if (!create) {
    Read(header_.data(), header_.size());
    Seek(0);
  }
}

void CDownloadWriter::FillHeader() {
  header_.fill(0);
  std::copy(layout::kDownloadMagic.begin(), layout::kDownloadMagic.end(), header_.begin());
}

void CDownloadWriter::Begin() {
  Seek(0);
  basePosition_ = static_cast<std::int32_t>(Position());
  Write(header_.data(), header_.size());
}

bool CDownloadWriter::Finish(Context& ctx, std::uint16_t type, const std::string& sourcePath,
                             const profile::Document* source, std::optional<std::uint32_t> bodySum) {
  // The fields are set in a copy, so a failure below leaves header_ and the header in the file as
  // they were.
  auto header = header_;
  PutWord(header, 6, type);
  const std::int64_t bodyLength = Length() - static_cast<std::int64_t>(kDownloadHeaderSize);
  PutDword(header, 16, static_cast<std::uint32_t>(bodyLength));
  try {
    if (!bodySum) {
      // Sum of all body bytes, read back in blocks (no larger than the body:
      // most bodies are small, and a zeroed 64 KiB block per file is not).
      std::vector<std::uint8_t> block(
          static_cast<std::size_t>(std::clamp<std::int64_t>(bodyLength, 1, 1 << 16)));
      Seek(kDownloadHeaderSize);
      std::uint32_t sum = 0;
      std::int64_t remaining = bodyLength;
      // A body of 70000 bytes is read as 65536 and then 4464; an empty one skips the loop and sums
      // to 0.
      while (remaining > 0) {
        std::size_t want = remaining < static_cast<std::int64_t>(block.size())
                               ? static_cast<std::size_t>(remaining)
                               : block.size();
        std::size_t got = Read(block.data(), want);
        sum += ByteSum(block.data(), got);
        if (got < want) return false;
        remaining -= static_cast<std::int64_t>(got);
      }
      bodySum = sum;
    }
    // Only the low 16 bits are stored: a sum of 0x12345 becomes 0x2345.
    PutWord(header, 14, static_cast<std::uint16_t>(*bodySum));

    if (!sourcePath.empty()) {
      // Declared outside the branch so that the loaded document outlives it while `source` points
      // to it.
      std::shared_ptr<const profile::Document> cached;
      if (source == nullptr) {
        cached = ctx.profiles.Load(sourcePath);
        source = cached.get();
      }
      std::string database = profile::ReadString(*source, "Template", "DatabaseFile", "", 260);
      if (!database.empty()) {
        // 79 characters from byte 48 end at byte 126, inside the header; "stock.csv" is stored as
        // "stock".
        database = CutAtDot(database).substr(0, 79);
        for (std::size_t i = 0; i < database.size(); ++i)
          header[48 + i] = static_cast<std::uint8_t>(database[i]);
      }
      {
        CBinaryFile source(sourcePath, Mode::kRead);  // the source must be readable
      }
      const std::uint64_t time = FileLastWriteTime(sourcePath).value_or(0);
      PutDword(header, 20, static_cast<std::uint32_t>(time));
      PutDword(header, 24, static_cast<std::uint32_t>(time >> 32));
      // 14 characters fill bytes 32 to 45 and so stay clear of the database name at 48.
      const std::string title = CutAtDot(FileTitle(sourcePath)).substr(0, 14);
      for (std::size_t i = 0; i < title.size(); ++i) header[32 + i] = static_cast<std::uint8_t>(title[i]);
    }
  } catch (const FileError&) {
    ctx.Fail(kFinishFileError);
    return false;
  } catch (const std::bad_alloc&) {
    ctx.Fail(kOutOfMemory);
    return false;
  }
  header_ = header;
  Begin();
  return true;
}

void CDownloadWriter::WriteWord(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  Write(b, 2);
}

void CDownloadWriter::WriteDword(std::uint32_t value) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Write(b, 4);
}

void CDownloadWriter::WriteByte(std::uint8_t value) { Write(&value, 1); }

void CDownloadWriter::WriteWords(std::span<const std::uint16_t> words) {
  std::vector<std::uint8_t> bytes(words.size() * 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  Write(bytes.data(), bytes.size());
}

void CDownloadWriter::WriteBytes(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

void CDownloadWriter::SeekFromBase(std::int64_t position) { Seek(position - basePosition_); }

void CDownloadWriter::PadToEven() {
  // The header's 128 bytes are even, so the file's parity is the body's. After Finish, the added
  // byte would be missing from the stored length.
  if (Length() % 2 != 0) {
    SeekToEnd();
    WriteByte(0);
  }
}

}  // namespace qx::conv
