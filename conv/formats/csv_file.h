#pragma once
// A CSV database read line after line, each logical line handed to a sink
// as its list of fields.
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
// Whoever reads rows out of the lines takes them as consecutive groups of
// fields-per-row fields of all lines together, so a ragged line shifts
// every later row.
//
// The bytes pass through one window that is reused from block to block,
// with the bits of csv_scan.h for each of its 64-byte chunks: a field is a
// span of it (quotes undoubled and CR LF made LF in place, where the text
// only shrinks), so nothing is copied or allocated per field or per line,
// and memory stays at the window (256 KiB and half as much for its bits,
// more only while a single logical line is longer) whatever the file's
// size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "csv_scan.h"

namespace qx::conv {

class CCsvFile;

// Where the bytes of a CSV file come from.
class ICsvInput {
 public:
  // Up to `size` bytes into `into`; 0 at the end. A failed read raises
  // FileError.
  virtual std::size_t Read(char* into, std::size_t size) = 0;

 protected:
  ~ICsvInput() = default;
};

// Raw bytes handed over in blocks of at most `block` bytes, as a file read
// would deliver them; with `failAtEnd` the read after the last byte fails
// as a file error would.
class CCsvBytesInput final : public ICsvInput {
 public:
  explicit CCsvBytesInput(std::string_view bytes, std::size_t block = std::size_t{1} << 16,
                          bool failAtEnd = false)
      : bytes_(bytes), block_(block == 0 ? 1 : block), failAtEnd_(failAtEnd) {}
  std::size_t Read(char* into, std::size_t size) override;

 private:
  std::string_view bytes_;
  std::size_t block_;
  bool failAtEnd_;
};

// Receives the logical lines of a read.
class ICsvSink {
 public:
  // One logical line (already counted in reader.Rows()): its fields, valid
  // until this returns, with their bytes as read (zero bytes included).
  // False ends the reading after this line.
  virtual bool Line(const CCsvFile& reader, std::span<const std::string_view> fields) = 0;

 protected:
  ~ICsvSink() = default;
};

class CCsvFile {
 public:
  // Longest physical piece, line feed included.
  static constexpr std::size_t kMaxPiece = 8191;
  // Bytes asked of the file per read.
  static constexpr std::size_t kReadBlock = std::size_t{1} << 16;
  // Size of the window the bytes pass through (smaller for small inputs).
  static constexpr std::size_t kWindow = 4 * kReadBlock;

  CCsvFile() = default;
  CCsvFile(const CCsvFile&) = delete;
  CCsvFile& operator=(const CCsvFile&) = delete;

  // Reads `path` to its end, to its "[Template]" line or until the sink
  // stops, handing every logical line to `sink`. False, with Failed() set,
  // when the file cannot be opened or a read fails; the lines completed
  // before the failure have been handed over, the unfinished one is lost.
  bool Read(const std::string& path, ICsvSink& sink);
  // The same from any input.
  bool Read(ICsvInput& input, ICsvSink& sink);
  // The same from raw file bytes (as the file would deliver them; CR LF is
  // translated here), handed over in blocks of `block` bytes as a file read
  // would. Never fails.
  void Parse(std::string_view bytes, ICsvSink& sink, std::size_t block = kReadBlock);

  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

  // Number of logical lines read (rows), and fields of the first line that
  // had any (0 until then); both count the line being handed over.
  std::int32_t Rows() const { return rows_; }
  std::int32_t FieldsPerRow() const { return fieldsPerRow_; }

  // False while no field read so far can hold a zero byte or a CR, so
  // sinks can skip looking for them.
  bool MayHoldZeroBytes() const { return sawZero_; }
  bool MayHoldCarriageReturns() const { return sawCr_; }

 private:
  // Where the byte classes the reader looks for stand in one 64-byte chunk
  // of the window (bit i for byte i).
  using ChunkBits = csvscan::Masks;

  void Start(ICsvSink& sink);
  // Reads `input`, which should hold about `expected` bytes (0: unknown).
  bool ReadFrom(ICsvInput& input, ICsvSink& sink, std::size_t expected);
  // Room for at least `block` bytes after the held ones: the finished lines
  // are dropped from the window's front (whole chunks, so the bits stay
  // where they are), and the window grows only when the unfinished line
  // fills it.
  void MakeRoom(std::size_t block);
  // Takes `count` bytes read after the held ones.
  void Added(std::size_t count);
  // Finds the bits of the chunks holding [from, to) anew.
  void MarkChunks(std::size_t from, std::size_t to);
  // Splits every complete logical line of the window; at the end of the
  // input the last, unfinished one too.
  void SplitLines(bool atEnd);
  // Finds the end of the logical line from lineBegin_ on; false when more
  // input is needed to know it.
  bool FindLineEnd(bool atEnd, std::size_t& lineEnd);
  void HandleLine(std::size_t begin, std::size_t end);
  // Splits [begin, end) into fields_ and hands them over.
  void SplitLine(std::size_t begin, std::size_t end);
  // First position in [from, to) whose bit is set in `pick` of its chunk,
  // or `to`.
  std::size_t Next(std::size_t from, std::size_t to, std::uint64_t ChunkBits::*pick) const;

  ICsvSink* sink_ = nullptr;
  std::string path_;
  // The window, a whole number of chunks, and the bits of each chunk.
  // Bytes past the held ones up to the end of their chunk are zero.
  std::unique_ptr<char[]> data_;
  std::unique_ptr<ChunkBits[]> bits_;
  std::size_t size_ = 0;  // bytes held
  std::size_t capacity_ = 0;
  std::size_t request_ = kReadBlock;      // bytes asked of the input per read
  std::vector<std::string_view> fields_;  // the fields of the line being handed over
  std::int32_t fieldsPerRow_ = 0;
  std::int32_t rows_ = 0;
  bool failed_ = false;
  bool stopped_ = false;  // "[Template]" line seen, or the sink asked to stop
  bool sawZero_ = false;  // a zero byte was read
  bool sawCr_ = false;    // a CR was kept (not part of CR LF)

  // Where the logical line being read starts, where its current physical
  // piece starts, how far it has been searched, and what the search met:
  // the quote bits met, folded into one word (only their count's parity
  // matters), and the count of CRs.
  std::size_t lineBegin_ = 0;
  std::size_t pieceBegin_ = 0;
  std::size_t searched_ = 0;
  std::uint64_t lineQuoteBits_ = 0;
  std::size_t lineCrs_ = 0;
};

}  // namespace qx::conv
