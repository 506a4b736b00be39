#pragma once
// The body of a database download file (type 512): code page, row and
// field counts, conversion time, a key index and the row records.
//
// The key index stands in front of the rows and holds the offset of every
// row's record, so the records are gathered in memory while the CSV file is
// read (once), and written after the index. They take about the file's
// size; the file itself is not kept.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv_file.h"
#include "download_writer.h"
#include "qx/platform/large_block.h"

namespace qx::conv {

inline constexpr std::int32_t kMaxDatabaseRows = 65000;
inline constexpr std::int32_t kMaxDatabaseFields = 100;

// Gathers the rows of a CSV read (as its sink) and writes them as the body.
class CDatabaseBody final : public ICsvSink {
 public:
  bool Line(const CCsvFile& reader, std::span<const std::string_view> fields) override;

  // Writes the header image (Begin) and the body of the rows gathered from
  // `reader`'s read. `codePage` is the system's ANSI code page; `localTime`
  // the conversion time (local, 100-ns intervals since 1601) stored as four
  // words. Returns the sum of the body's bytes (for the header's checksum).
  std::uint32_t Write(const CCsvFile& reader, CDownloadWriter& writer, std::uint16_t codePage,
                      std::uint64_t localTime);

 private:
  // Record bytes are kept in blocks of up to this size, and added up every
  // kSumStep bytes, while they are still in the cache.
  static constexpr std::size_t kBlock = LargeBlock::kSize;
  static constexpr std::size_t kSumStep = std::size_t{1} << 16;

  // Writes a line that is exactly one row; false when it takes the field by
  // field way.
  bool WholeRow(std::span<const std::string_view> fields);
  void Field(const CCsvFile& reader, std::string_view field);
  void Open(std::string_view key);
  void Text(std::string_view text, std::size_t crAt);
  void Close();
  void Append(const char* p, std::size_t n);
  void AppendByte(std::uint8_t b) {
    if (free_ == 0) NextBlock();
    *at_++ = b;
    --free_;
  }
  void NextBlock();
  // Adds the record bytes not yet added up.
  void AddUp();
  // Drops every record byte from `size` on.
  void Truncate(std::size_t size);

  // Rows are consecutive groups of `perRow_` fields of all lines together;
  // row_ and column_ tell where the next field falls.
  std::size_t perRow_ = 0;
  std::size_t written_ = 0;  // fields written per row: at most 100
  std::size_t row_ = 0;
  std::size_t column_ = 0;

  std::string keys_;                  // the keys back to back
  std::vector<std::size_t> keyEnds_;  // where each row's key ends in keys_
  std::vector<std::size_t> lengths_;  // record length of each finished row
  std::size_t length_ = 0;            // bytes of the open record so far

  std::vector<LargeBlock> blocks_;
  std::uint8_t* at_ = nullptr;     // next byte of the last block
  std::size_t free_ = 0;           // bytes left in it
  std::uint8_t* added_ = nullptr;  // the last block's bytes are added up to here
  std::uint32_t sum_ = 0;          // of the record bytes before added_
};

// The current local time in the 64-bit form of the download header.
std::uint64_t CurrentLocalFileTime();

}  // namespace qx::conv
