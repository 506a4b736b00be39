#pragma once
// A CSV database read into one flat list of fields, line after line.
//
// Reading follows the rules the printer's database download relies on:
//  - the file is read as text: CR LF becomes LF, a lone CR stays;
//  - a logical line is made of physical pieces of at most 8191 characters
//    (each with its line feed when it has one); pieces are joined until the
//    count of quote characters read for the line is even, or the file ends;
//  - a logical line without a comma that contains "[Template]" ends the data;
//  - every logical line is split into fields (quotes, doubled quotes, line
//    feeds kept inside quoted fields) and counts as one row;
//  - fields per row is the field count of the first line that had any.
// Rows are consecutive groups of fields-per-row fields of the list, so a
// ragged line shifts every later row; fields past the end of the list read
// as empty.
//
// The file's bytes are read into one buffer and stay there: a field is a
// span of that buffer (quotes undoubled and CR LF made LF in place, where
// the text only shrinks), so nothing is copied or allocated per field or
// per line. Memory is the file's size plus two offsets per field.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qx::conv {

class CCsvFile {
 public:
  // Longest physical piece, line feed included.
  static constexpr std::size_t kMaxPiece = 8191;
  // Bytes asked of the file per read.
  static constexpr std::size_t kReadBlock = std::size_t{1} << 16;

  CCsvFile() = default;
  // Reads `path` completely (same as Read).
  explicit CCsvFile(const std::string& path) { Read(path); }

  // Empties the list and reads `path` completely. False, with Failed() set,
  // when the file cannot be opened or a read fails; what was read before the
  // failure stays.
  bool Read(const std::string& path);
  // Empties the list and reads raw file bytes (as the file would deliver
  // them; CR LF is translated here), handed over in blocks of `block` bytes
  // as a file read would. Never fails.
  void Parse(std::string_view bytes, std::size_t block = kReadBlock);

  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

  // Number of logical lines read (rows), and fields of the first line that
  // had any (0 until then).
  std::int32_t Rows() const { return rows_; }
  std::int32_t FieldsPerRow() const { return fieldsPerRow_; }

  // All fields of all lines, in order.
  std::size_t FieldCount() const { return fieldCount_; }
  // Field `index` of the flat list; empty past the end. The bytes are kept
  // as read (zero bytes included).
  std::string_view Field(std::size_t index) const;
  // Field `column` of row `row` (row * FieldsPerRow() + column); empty when
  // it lies past the end of the list.
  std::string_view RowField(std::size_t row, std::size_t column) const;

  // False when no field can hold a zero byte or a CR (none was read), so
  // writers can skip looking for them.
  bool MayHoldZeroBytes() const { return sawZero_; }
  bool MayHoldCarriageReturns() const { return sawCr_; }

  // 0-based index of the first field of the first row (the first
  // FieldsPerRow() fields) equal to `name`, or -1.
  std::int32_t FindColumn(std::string_view name) const;

 private:
  // Offsets of a field's bytes in the buffer.
  struct Span {
    std::size_t begin;
    std::size_t end;
  };
  // Spans are kept in blocks of this many, so the list never moves.
  static constexpr unsigned kSpanShift = 14;
  static constexpr std::size_t kSpansPerBlock = std::size_t{1} << kSpanShift;

  void Clear();
  // Room for `more` bytes after the buffered ones.
  void Reserve(std::size_t more);
  void Added(std::size_t count);
  // Splits every complete logical line of the buffer; at the end of the
  // input the last, unfinished one too.
  void SplitLines(bool atEnd);
  // Finds the end of the logical line from lineBegin_ on; false when more
  // input is needed to know it.
  bool FindLineEnd(bool atEnd, std::size_t& lineEnd);
  void HandleLine(std::size_t begin, std::size_t end);
  void SplitLine(char* line, std::size_t length);
  void AddField(const char* begin, const char* end) {
    const std::size_t block = fieldCount_ >> kSpanShift;
    if (block == spans_.size()) spans_.push_back(std::make_unique_for_overwrite<Span[]>(kSpansPerBlock));
    const char* const base = data_.get();
    spans_[block][fieldCount_ & (kSpansPerBlock - 1)] =
        Span{static_cast<std::size_t>(begin - base), static_cast<std::size_t>(end - base)};
    ++fieldCount_;
  }

  std::string path_;
  std::unique_ptr<char[]> data_;  // the bytes read; fields are spans of it
  std::size_t size_ = 0;          // bytes held
  std::size_t capacity_ = 0;
  std::vector<std::unique_ptr<Span[]>> spans_;
  std::size_t fieldCount_ = 0;
  std::int32_t fieldsPerRow_ = 0;
  std::int32_t rows_ = 0;
  bool failed_ = false;
  bool stopped_ = false;  // "[Template]" line seen
  bool sawZero_ = false;  // a zero byte was read
  bool sawCr_ = false;    // a CR was kept (not part of CR LF)

  // Where the logical line being read starts, where its current physical
  // piece starts, how far it has been searched, and what the search met.
  std::size_t lineBegin_ = 0;
  std::size_t pieceBegin_ = 0;
  std::size_t searched_ = 0;
  std::size_t lineQuotes_ = 0;
  std::size_t lineCrs_ = 0;
};

}  // namespace qx::conv
