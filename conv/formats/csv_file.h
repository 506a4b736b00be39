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
// as empty. Memory grows with the input only (field bytes plus one offset
// per field); nothing is kept per line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::conv {

class CCsvFile {
 public:
  // Longest physical piece, line feed included.
  static constexpr std::size_t kMaxPiece = 8191;

  CCsvFile() = default;
  // Reads `path` completely (same as Read).
  explicit CCsvFile(const std::string& path) { Read(path); }

  // Empties the list and reads `path` completely. False, with Failed() set,
  // when the file cannot be opened or a read fails; what was read before the
  // failure stays.
  bool Read(const std::string& path);
  // Empties the list and reads raw file bytes (as the file would deliver
  // them; CR LF is translated here). Never fails.
  void Parse(std::string_view bytes);

  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

  // Number of logical lines read (rows), and fields of the first line that
  // had any (0 until then).
  std::int32_t Rows() const { return rows_; }
  std::int32_t FieldsPerRow() const { return fieldsPerRow_; }

  // All fields of all lines, in order.
  std::size_t FieldCount() const { return ends_.size(); }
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
  friend class CsvLineReader;
  void Clear();
  void SplitLine(std::string_view line);
  void AppendField(std::string_view text);
  void AppendQuotedField(std::string_view text);
  void EndField();

  std::string path_;
  std::string data_;               // bytes of all fields, back to back
  std::vector<std::size_t> ends_;  // end offset of every field in data_
  std::int32_t fieldsPerRow_ = 0;
  std::int32_t rows_ = 0;
  bool failed_ = false;
  bool stopped_ = false;  // "[Template]" line seen
  bool sawZero_ = false;  // a zero byte was read
  bool sawCr_ = false;    // a CR was kept (not part of CR LF)
};

}  // namespace qx::conv
