#pragma once
// The body of a database download file (type 512): code page, row and
// field counts, conversion time, a key index and the row records.
//
// The key index stands in front of the rows and holds the offset of every
// row's record, so the CSV file is read twice, neither time kept: the first
// read measures the rows (their keys and record lengths, a few bytes per
// row), the second writes their records and checks that it meets the rows
// the first one measured.
#include <cstdint>

#include "csv_file.h"
#include "download_writer.h"

namespace qx::conv {

inline constexpr std::int32_t kMaxDatabaseRows = 65000;
inline constexpr std::int32_t kMaxDatabaseFields = 100;

// A CSV database that can be read from its start more than once.
class ICsvSource {
 public:
  // One read from the start: every logical line to `sink` through `reader`,
  // which tells afterwards whether the read failed.
  virtual void Read(CCsvFile& reader, ICsvSink& sink) = 0;

 protected:
  ~ICsvSource() = default;
};

// The bytes of a CSV file in memory, read as the file would be; with
// `failed` the read fails after the last byte as the file's did.
class CCsvBytesSource final : public ICsvSource {
 public:
  explicit CCsvBytesSource(std::string_view bytes, bool failed = false, std::size_t block = CCsvFile::kReadBlock)
      : bytes_(bytes), failed_(failed), block_(block) {}
  void Read(CCsvFile& reader, ICsvSink& sink) override {
    CCsvBytesInput input(bytes_, block_, failed_);
    reader.Read(input, sink);
  }

 private:
  std::string_view bytes_;
  bool failed_;
  std::size_t block_;
};

struct DatabaseBodyResult {
  // False when the second read did not meet the rows the first one measured
  // (the file changed in between); what was written is then unusable.
  bool complete = false;
  // The first read failed: the body holds the rows read before the failure.
  bool readFailed = false;
  // Sum of the body bytes written (for the header's checksum).
  std::uint32_t byteSum = 0;
};

// Writes the header image (Begin) and the database body of `source`.
// `codePage` is the system's ANSI code page; `localTime` the conversion time
// (local, 100-ns intervals since 1601) stored as four words.
DatabaseBodyResult WriteDatabaseBody(ICsvSource& source, CDownloadWriter& writer, std::uint16_t codePage,
                                     std::uint64_t localTime);

// The current local time in the 64-bit form of the download header.
std::uint64_t CurrentLocalFileTime();

}  // namespace qx::conv
