#include "database_body.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "qx/platform/files.h"

namespace qx::conv {
namespace {

// Collects output bytes and hands them to the writer in blocks of 64 KiB.
class BlockOutput {
 public:
  explicit BlockOutput(CDownloadWriter& writer)
      : writer_(writer), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBlock)) {}

  void Bytes(std::string_view s) {
    if (s.size() > kBlock - used_) {
      Flush();
      if (s.size() >= kBlock) {
        writer_.WriteBytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
        return;
      }
    }
    if (!s.empty()) std::memcpy(buffer_.get() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Byte(std::uint8_t b) {
    if (used_ == kBlock) Flush();
    buffer_[used_++] = b;
  }
  void Word(std::uint16_t w) {
    Byte(static_cast<std::uint8_t>(w));
    Byte(static_cast<std::uint8_t>(w >> 8));
  }
  void Dword(std::uint32_t d) {
    Word(static_cast<std::uint16_t>(d));
    Word(static_cast<std::uint16_t>(d >> 16));
  }
  void Flush() {
    if (used_ == 0) return;
    writer_.WriteBytes({buffer_.get(), used_});
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  CDownloadWriter& writer_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
};

// A field's text ends at its first zero byte.
std::string_view AsText(const CCsvFile& csv, std::string_view field) {
  return csv.MayHoldZeroBytes() ? field.substr(0, field.find('\0')) : field;
}

// The key of a row: its first field up to its first line feed or CR.
std::string_view Key(const CCsvFile& csv, std::size_t row) {
  const std::string_view key = AsText(csv, csv.RowField(row, 0));
  std::size_t n = 0;
  while (n < key.size() && key[n] != '\r' && key[n] != '\n') ++n;
  return key.substr(0, n);
}

// Length of a row record: F fields, F - 1 tabs, the end word.
std::uint32_t RecordLength(const CCsvFile& csv, std::size_t row, std::size_t fields) {
  std::size_t length = 2 + (fields > 0 ? fields - 1 : 0);
  for (std::size_t f = 0; f < fields; ++f) length += AsText(csv, csv.RowField(row, f)).size();
  return static_cast<std::uint32_t>(length);
}

constexpr std::uint16_t kRecordEnd = 0xF00E;

}  // namespace

std::uint64_t CurrentLocalFileTime() {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::int64_t ticks = static_cast<std::int64_t>(since1970.count()) * 10;
  return FileTimeToLocal(kEpochDelta + static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0)));
}

void WriteDatabaseBody(const CCsvFile& csv, CDownloadWriter& writer, std::uint16_t codePage,
                       std::uint64_t localTime) {
  const std::size_t rows = static_cast<std::size_t>(std::clamp(csv.Rows(), 0, kMaxDatabaseRows));
  const std::size_t fields = static_cast<std::size_t>(std::clamp(csv.FieldsPerRow(), 0, kMaxDatabaseFields));

  writer.Begin();
  BlockOutput out(writer);
  out.Word(codePage);
  out.Word(static_cast<std::uint16_t>(rows));
  out.Word(static_cast<std::uint16_t>(fields));
  out.Dword(static_cast<std::uint32_t>(localTime));
  out.Dword(static_cast<std::uint32_t>(localTime >> 32));

  // Key index: key, tab, offset of the row record, end word.
  std::uint32_t indexSize = 0;
  for (std::size_t r = 0; r < rows; ++r) indexSize += static_cast<std::uint32_t>(Key(csv, r).size() + 7);
  out.Dword(indexSize);
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    out.Bytes(Key(csv, r));
    out.Byte(0x09);
    out.Dword(offset);
    out.Word(kRecordEnd);
    offset += RecordLength(csv, r, fields);
  }

  // Row records: fields joined by tabs, the first line break of a field
  // made a line feed when it is a CR.
  std::string field;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t f = 0; f < fields; ++f) {
      if (f > 0) out.Byte(0x09);
      std::string_view text = AsText(csv, csv.RowField(r, f));
      const std::size_t br =
          csv.MayHoldCarriageReturns() ? text.find_first_of("\r\n") : std::string_view::npos;
      if (br != std::string_view::npos && text[br] == '\r') {
        field.assign(text);
        field[br] = '\n';
        out.Bytes(field);
      } else {
        out.Bytes(text);
      }
    }
    out.Word(kRecordEnd);
  }
  out.Flush();
}

}  // namespace qx::conv
