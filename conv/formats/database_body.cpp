#include "database_body.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byte_sum.h"
#include "qx/platform/files.h"

namespace qx::conv {
namespace {

// Collects output bytes and hands them to the writer in blocks of 64 KiB,
// adding up every byte on the way.
class BlockOutput {
 public:
  explicit BlockOutput(CDownloadWriter& writer)
      : writer_(writer), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBlock)) {}

  void Bytes(std::string_view s) {
    if (s.size() > kBlock - used_) {
      Flush();
      if (s.size() >= kBlock) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
        sum_ += ByteSum(bytes, s.size());
        writer_.WriteBytes({bytes, s.size()});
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
    sum_ += ByteSum(buffer_.get(), used_);
    writer_.WriteBytes({buffer_.get(), used_});
    used_ = 0;
  }
  std::uint32_t Sum() const { return sum_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  CDownloadWriter& writer_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::uint32_t sum_ = 0;
};

constexpr std::uint16_t kRecordEnd = 0xF00E;

// A field's text ends at its first zero byte.
std::string_view AsText(const CCsvFile& reader, std::string_view field) {
  return reader.MayHoldZeroBytes() ? field.substr(0, field.find('\0')) : field;
}

// The key of a row: its first field's text up to its first line feed or CR.
std::string_view KeyOf(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\r' && text[n] != '\n') ++n;
  return text.substr(0, n);
}

// Rows are consecutive groups of `perRow` fields of all lines together;
// this follows a read field by field and tells where each one falls.
class RowCursor {
 public:
  std::size_t Row() const { return row_; }
  std::size_t Column() const { return column_; }
  void Next(std::size_t perRow) {
    if (++column_ == perRow) {
      column_ = 0;
      ++row_;
    }
  }

 private:
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

// What the first read learns: the key and record length of every row that
// has fields (rows past the last field have an empty key and record).
class RowMeasure final : public ICsvSink {
 public:
  bool Line(const CCsvFile& reader, std::span<const std::string_view> fields) override {
    if (fields.empty()) return true;
    const auto perRow = static_cast<std::size_t>(reader.FieldsPerRow());
    const std::size_t written = std::min<std::size_t>(perRow, kMaxDatabaseFields);
    for (const std::string_view field : fields) {
      if (cursor_.Row() < static_cast<std::size_t>(kMaxDatabaseRows) && cursor_.Column() < written) {
        const std::string_view text = AsText(reader, field);
        if (cursor_.Column() == 0) {
          keys_.append(KeyOf(text));
          keyEnds_.push_back(keys_.size());
          lengths_.push_back(EmptyLength(written));
        }
        lengths_.back() += text.size();
      }
      cursor_.Next(perRow);
    }
    return true;
  }

  // Length of a row record of `fields` empty fields: the tabs and the end word.
  static std::size_t EmptyLength(std::size_t fields) { return 2 + (fields > 0 ? fields - 1 : 0); }

  std::string_view Key(std::size_t row) const {
    if (row >= keyEnds_.size()) return {};
    const std::size_t begin = row == 0 ? 0 : keyEnds_[row - 1];
    return std::string_view(keys_).substr(begin, keyEnds_[row] - begin);
  }
  std::uint32_t RecordLength(std::size_t row, std::size_t fields) const {
    return static_cast<std::uint32_t>(row < lengths_.size() ? lengths_[row] : EmptyLength(fields));
  }

 private:
  RowCursor cursor_;
  std::string keys_;                 // the keys back to back
  std::vector<std::size_t> keyEnds_;  // where each row's key ends in keys_
  std::vector<std::size_t> lengths_;  // record length of each row
};

// The second read: writes the records of the rows the first read measured
// and checks each against its measure.
class RowWriter final : public ICsvSink {
 public:
  RowWriter(const RowMeasure& measure, BlockOutput& out, std::size_t rows, std::size_t perRow, std::size_t fields)
      : measure_(measure), out_(out), rows_(rows), perRow_(perRow), fields_(fields) {}

  bool Line(const CCsvFile& reader, std::span<const std::string_view> fields) override {
    for (const std::string_view field : fields) {
      if (cursor_.Row() >= rows_) break;
      if (cursor_.Column() < fields_) Field(reader, field);
      cursor_.Next(perRow_);
    }
    // Past the last row nothing more is written.
    return same_ && cursor_.Row() < rows_;
  }

  // Writes the records the read left without fields (it ended or failed
  // early); true when the read met every row as measured.
  bool Finish(const CCsvFile& reader) {
    while (same_ && done_ < rows_) {
      if (!open_) Open("");
      while (column_ < fields_) Text("");
      Close();
    }
    return same_ && reader.FieldsPerRow() == static_cast<std::int32_t>(perRow_);
  }

 private:
  void Field(const CCsvFile& reader, std::string_view field) {
    const std::string_view text = AsText(reader, field);
    if (cursor_.Column() == 0) Open(KeyOf(text));
    if (!reader.MayHoldCarriageReturns()) {
      Text(text);
    } else {
      // The first line break, when it is a CR, is written as a line feed.
      std::size_t br = 0;
      while (br < text.size() && text[br] != '\r' && text[br] != '\n') ++br;
      Text(text, br < text.size() && text[br] == '\r' ? br : std::string_view::npos);
    }
    if (column_ == fields_) Close();
  }
  void Open(std::string_view key) {
    if (key != measure_.Key(done_)) same_ = false;
    open_ = true;
    column_ = 0;
    length_ = 0;
  }
  void Text(std::string_view text, std::size_t crAt = std::string_view::npos) {
    if (column_ > 0) out_.Byte(0x09);
    if (crAt == std::string_view::npos) {
      out_.Bytes(text);
    } else {
      out_.Bytes(text.substr(0, crAt));
      out_.Byte('\n');
      out_.Bytes(text.substr(crAt + 1));
    }
    length_ += text.size();
    ++column_;
  }
  void Close() {
    out_.Word(kRecordEnd);
    if (static_cast<std::uint32_t>(length_ + RowMeasure::EmptyLength(fields_)) !=
        measure_.RecordLength(done_, fields_))
      same_ = false;
    open_ = false;
    ++done_;
  }

  const RowMeasure& measure_;
  BlockOutput& out_;
  const std::size_t rows_;
  const std::size_t perRow_;  // fields per row of the first read
  const std::size_t fields_;  // fields written per row
  RowCursor cursor_;
  std::size_t done_ = 0;      // records written
  bool open_ = false;         // a record is begun
  std::size_t column_ = 0;    // fields written of the open record
  std::size_t length_ = 0;    // their bytes
  bool same_ = true;          // every record so far is as measured
};

}  // namespace

std::uint64_t CurrentLocalFileTime() {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::int64_t ticks = static_cast<std::int64_t>(since1970.count()) * 10;
  return FileTimeToLocal(kEpochDelta + static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0)));
}

DatabaseBodyResult WriteDatabaseBody(ICsvSource& source, CDownloadWriter& writer, std::uint16_t codePage,
                                     std::uint64_t localTime) {
  DatabaseBodyResult result;
  RowMeasure measure;
  CCsvFile reader;
  source.Read(reader, measure);
  result.readFailed = reader.Failed();
  const std::size_t rows = static_cast<std::size_t>(std::clamp(reader.Rows(), 0, kMaxDatabaseRows));
  const std::int32_t perRow = reader.FieldsPerRow();
  const std::size_t fields = static_cast<std::size_t>(std::clamp(perRow, 0, kMaxDatabaseFields));

  writer.Begin();
  BlockOutput out(writer);
  out.Word(codePage);
  out.Word(static_cast<std::uint16_t>(rows));
  out.Word(static_cast<std::uint16_t>(fields));
  out.Dword(static_cast<std::uint32_t>(localTime));
  out.Dword(static_cast<std::uint32_t>(localTime >> 32));

  // Key index: key, tab, offset of the row record, end word.
  std::uint32_t indexSize = 0;
  for (std::size_t r = 0; r < rows; ++r) indexSize += static_cast<std::uint32_t>(measure.Key(r).size() + 7);
  out.Dword(indexSize);
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    out.Bytes(measure.Key(r));
    out.Byte(0x09);
    out.Dword(offset);
    out.Word(kRecordEnd);
    offset += measure.RecordLength(r, fields);
  }

  // Row records: fields joined by tabs, the first line break of a field
  // made a line feed when it is a CR. The read stops after the last row;
  // a read that fails where the first one did not, or that meets other
  // rows, leaves the body incomplete.
  RowWriter records(measure, out, rows, static_cast<std::size_t>(std::max(perRow, 0)), fields);
  CCsvFile again;
  source.Read(again, records);
  result.complete = records.Finish(again);
  out.Flush();
  result.byteSum = out.Sum();
  return result;
}

}  // namespace qx::conv
