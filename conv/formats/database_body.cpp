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

// Copies `n` bytes; most fields are short, and a library call per field
// costs more than the copy. The ranges never overlap (unlike the CSV
// reader's moves in place, which call memmove above 32 bytes), so pieces of
// up to 64 bytes are copied as a head and a tail that may overlap.
[[gnu::always_inline]] inline void Copy(std::uint8_t* to, const char* from, std::size_t n) {
  if (n > 64) {
    std::memcpy(to, from, n);
  } else if (n > 32) {
    std::memcpy(to, from, 32);
    std::memcpy(to + n - 32, from + n - 32, 32);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n != 0) {
    to[0] = static_cast<std::uint8_t>(from[0]);
    to[n / 2] = static_cast<std::uint8_t>(from[n / 2]);
    to[n - 1] = static_cast<std::uint8_t>(from[n - 1]);
  }
}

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
    Copy(buffer_.get() + used_, s.data(), s.size());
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
[[gnu::always_inline]] inline std::string_view AsText(const CCsvFile& reader, std::string_view field) {
  return reader.MayHoldZeroBytes() ? field.substr(0, field.find('\0')) : field;
}

// Where the first line break (line feed or CR) of `text` stands, or its
// size. A row's key is its first field's text up to there.
std::size_t FirstLineBreak(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\r' && text[n] != '\n') ++n;
  return n;
}

// Length of a row record of `fields` empty fields: the tabs and the end word.
std::size_t EmptyLength(std::size_t fields) { return 2 + (fields > 0 ? fields - 1 : 0); }

}  // namespace

std::uint64_t CurrentLocalFileTime() {
  // 100-ns intervals between 1601-01-01 and 1970-01-01.
  constexpr std::uint64_t kEpochDelta = 116444736000000000ULL;
  const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::int64_t ticks = static_cast<std::int64_t>(since1970.count()) * 10;
  return FileTimeToLocal(kEpochDelta + static_cast<std::uint64_t>(std::max<std::int64_t>(ticks, 0)));
}

bool CDatabaseBody::Line(const CCsvFile& reader, std::span<const std::string_view> fields) {
  if (fields.empty()) return true;
  if (perRow_ == 0) {
    // The first line with fields sets the width of every row.
    perRow_ = static_cast<std::size_t>(reader.FieldsPerRow());
    written_ = std::min<std::size_t>(perRow_, kMaxDatabaseFields);
  }
  if (column_ == 0 && fields.size() == written_ && written_ == perRow_ && !reader.MayHoldZeroBytes() &&
      !reader.MayHoldCarriageReturns() && row_ < static_cast<std::size_t>(kMaxDatabaseRows) &&
      WholeRow(fields)) {
    if (static_cast<std::size_t>(at_ - added_) >= kSumStep) AddUp();
    return true;
  }
  for (const std::string_view field : fields) {
    if (row_ >= static_cast<std::size_t>(kMaxDatabaseRows)) break;
    if (column_ < written_) Field(reader, field);
    if (++column_ == perRow_) {
      column_ = 0;
      ++row_;
    }
  }
  if (static_cast<std::size_t>(at_ - added_) >= kSumStep) AddUp();
  return true;
}

bool CDatabaseBody::WholeRow(std::span<const std::string_view> fields) {
  // The usual line: exactly one row, its fields as they are (no zero byte
  // or CR read so far), its record fitting in the block. Written in one go.
  std::size_t length = EmptyLength(fields.size());
  for (const std::string_view field : fields) length += field.size();
  if (length > free_) return false;
  const std::string_view first = fields.front();
  keys_.append(first.substr(0, std::min(first.find('\n'), first.size())));
  keyEnds_.push_back(keys_.size());
  std::uint8_t* at = at_;
  Copy(at, first.data(), first.size());
  at += first.size();
  for (const std::string_view field : fields.subspan(1)) {
    *at++ = 0x09;
    Copy(at, field.data(), field.size());
    at += field.size();
  }
  *at++ = static_cast<std::uint8_t>(kRecordEnd);
  *at++ = static_cast<std::uint8_t>(kRecordEnd >> 8);
  at_ = at;
  free_ -= length;
  lengths_.push_back(length);
  ++row_;
  return true;
}

void CDatabaseBody::Field(const CCsvFile& reader, std::string_view field) {
  const std::string_view text = AsText(reader, field);
  const bool mayHoldCr = reader.MayHoldCarriageReturns();
  const std::size_t br = column_ == 0 || mayHoldCr ? FirstLineBreak(text) : text.size();
  if (column_ == 0) Open(text.substr(0, br));
  // The first line break, when it is a CR, is written as a line feed.
  Text(text, mayHoldCr && br < text.size() && text[br] == '\r' ? br : std::string_view::npos);
  if (column_ + 1 == written_) Close();
}

void CDatabaseBody::Open(std::string_view key) {
  keys_.append(key);
  keyEnds_.push_back(keys_.size());
  length_ = 0;
}

void CDatabaseBody::Text(std::string_view text, std::size_t crAt) {
  if (column_ > 0) AppendByte(0x09);
  if (crAt == std::string_view::npos) {
    Append(text.data(), text.size());
  } else {
    Append(text.data(), crAt);
    AppendByte('\n');
    Append(text.data() + crAt + 1, text.size() - crAt - 1);
  }
  length_ += text.size();
}

void CDatabaseBody::Close() {
  AppendByte(static_cast<std::uint8_t>(kRecordEnd));
  AppendByte(static_cast<std::uint8_t>(kRecordEnd >> 8));
  lengths_.push_back(length_ + EmptyLength(written_));
}

void CDatabaseBody::Append(const char* p, std::size_t n) {
  while (n > free_) {
    if (free_ != 0) std::memcpy(at_, p, free_);
    p += free_;
    n -= free_;
    at_ += free_;
    free_ = 0;
    NextBlock();
  }
  Copy(at_, p, n);
  at_ += n;
  free_ -= n;
}

void CDatabaseBody::AddUp() {
  sum_ += ByteSum(added_, static_cast<std::size_t>(at_ - added_));
  added_ = at_;
}

void CDatabaseBody::NextBlock() {
  if (!blocks_.empty()) AddUp();
  // Small databases take small blocks: 64 KiB, twice that for each one
  // after, up to the large size.
  const std::size_t n = blocks_.size();
  blocks_.emplace_back(n < 5 ? std::min(kBlock, kSumStep << n) : kBlock);
  at_ = added_ = blocks_.back().Data();
  free_ = blocks_.back().Size();
}

void CDatabaseBody::Truncate(std::size_t size) {
  sum_ = 0;
  std::size_t kept = 0;
  std::size_t b = 0;
  for (; b < blocks_.size() && kept < size; ++b) {
    const std::size_t used = std::min(blocks_[b].Size(), size - kept);
    sum_ += ByteSum(blocks_[b].Data(), used);
    kept += used;
    at_ = added_ = blocks_[b].Data() + used;
    free_ = blocks_[b].Size() - used;
  }
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b), blocks_.end());
  if (blocks_.empty()) {
    at_ = added_ = nullptr;
    free_ = 0;
  }
}

std::uint32_t CDatabaseBody::Write(const CCsvFile& reader, CDownloadWriter& writer, std::uint16_t codePage,
                                   std::uint64_t localTime) {
  const std::size_t rows = static_cast<std::size_t>(std::clamp(reader.Rows(), 0, kMaxDatabaseRows));
  const std::size_t fields = written_;
  if (lengths_.size() > rows || (lengths_.size() == rows && keyEnds_.size() > rows)) {
    // Lines with more fields than the first make more groups than lines;
    // the groups past the last line are no rows.
    std::size_t size = 0;
    for (std::size_t r = 0; r < rows; ++r) size += lengths_[r];
    Truncate(size);
    lengths_.resize(rows);
    keyEnds_.resize(rows);
  } else if (lengths_.size() < rows) {
    if (keyEnds_.size() > lengths_.size()) {
      // The fields ran out inside a row: the rest of it is empty.
      for (; column_ < fields; ++column_) AppendByte(0x09);
      Close();
    }
    // Rows past the last field are empty.
    while (lengths_.size() < rows) {
      Open("");
      for (std::size_t f = 1; f < fields; ++f) AppendByte(0x09);
      Close();
    }
  }

  writer.Begin();
  BlockOutput out(writer);
  out.Word(codePage);
  out.Word(static_cast<std::uint16_t>(rows));
  out.Word(static_cast<std::uint16_t>(fields));
  out.Dword(static_cast<std::uint32_t>(localTime));
  out.Dword(static_cast<std::uint32_t>(localTime >> 32));

  // Key index: key, tab, offset of the row record, end word.
  auto key = [&](std::size_t r) {
    const std::size_t begin = r == 0 ? 0 : keyEnds_[r - 1];
    return std::string_view(keys_).substr(begin, keyEnds_[r] - begin);
  };
  std::uint32_t indexSize = 0;
  for (std::size_t r = 0; r < rows; ++r) indexSize += static_cast<std::uint32_t>(key(r).size() + 7);
  out.Dword(indexSize);
  std::uint32_t offset = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    out.Bytes(key(r));
    out.Byte(0x09);
    out.Dword(offset);
    out.Word(kRecordEnd);
    offset += static_cast<std::uint32_t>(lengths_[r]);
  }
  out.Flush();

  // Row records: fields joined by tabs, the first line break of a field
  // made a line feed when it is a CR, each with its end word.
  AddUp();
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    writer.WriteBytes({blocks_[b].Data(), blocks_[b].Size() - (b + 1 < blocks_.size() ? 0 : free_)});
  return out.Sum() + sum_;
}

}  // namespace qx::conv
