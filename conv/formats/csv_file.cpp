#include "csv_file.h"

#include <algorithm>
#include <cstring>

#include "binary_file.h"
#include "csv_scan.h"

namespace qx::conv {
namespace {

// Largest buffer made in advance from the length a file reports; past it
// the buffer grows as bytes arrive.
constexpr std::size_t kMaxReserve = std::size_t{1} << 28;

// Makes every CR LF of [p, p + n) a LF, in place; returns the new length.
// `keptCr` is set when a CR stays (one not followed by a LF).
std::size_t TranslateLineEnds(char* p, std::size_t n, bool& keptCr) {
  char* out = p;
  const char* in = p;
  const char* const end = p + n;
  while (in < end) {
    const char* cr = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(end - in)));
    const char* stop = cr != nullptr ? cr : end;
    if (out != in) std::memmove(out, in, static_cast<std::size_t>(stop - in));
    out += stop - in;
    in = stop;
    if (cr == nullptr) break;
    ++in;
    if (in < end && *in == '\n') continue;  // the line feed is copied next
    keptCr = true;
    *out++ = '\r';
  }
  return static_cast<std::size_t>(out - p);
}

// Removes the second quote of every doubled pair of [p, end) (every quote
// there is the first of such a pair); returns the new end.
char* UndoubleQuotes(char* p, char* end) {
  char* out = p;
  const char* in = p;
  while (in < end) {
    const char* q = static_cast<const char*>(std::memchr(in, '"', static_cast<std::size_t>(end - in)));
    const char* stop = q != nullptr ? q + 1 : end;
    if (out != in) std::memmove(out, in, static_cast<std::size_t>(stop - in));
    out += stop - in;
    in = stop;
    if (q != nullptr) ++in;
  }
  return out;
}

}  // namespace

void CCsvFile::Clear() {
  size_ = 0;
  fieldCount_ = 0;
  fieldsPerRow_ = 0;
  rows_ = 0;
  failed_ = false;
  stopped_ = false;
  sawZero_ = false;
  sawCr_ = false;
  lineBegin_ = pieceBegin_ = searched_ = 0;
  lineQuotes_ = lineCrs_ = 0;
}

void CCsvFile::Reserve(std::size_t more) {
  if (capacity_ - size_ >= more) return;
  const std::size_t capacity = std::max(size_ + more, capacity_ + capacity_ / 2);
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

void CCsvFile::Added(std::size_t count) {
  if (!sawZero_ && std::memchr(data_.get() + size_, '\0', count) != nullptr) sawZero_ = true;
  size_ += count;
}

bool CCsvFile::Read(const std::string& path) {
  Clear();
  path_ = path;
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    if (file.Length() > 0)
      Reserve(static_cast<std::size_t>(std::min<std::int64_t>(file.Length(), kMaxReserve)) + 1);
    while (!stopped_) {
      // The buffer made from the file's length takes the file without
      // growing; it grows only for bytes the length did not announce.
      if (capacity_ == size_) Reserve(kReadBlock);
      const std::size_t got = file.Read(data_.get() + size_, std::min(kReadBlock, capacity_ - size_));
      if (got == 0) break;
      Added(got);
      SplitLines(false);
    }
    SplitLines(true);
  } catch (const FileError&) {
    failed_ = true;
  }
  return !failed_;
}

void CCsvFile::Parse(std::string_view bytes, std::size_t block) {
  Clear();
  block = std::max<std::size_t>(block, 1);
  Reserve(bytes.size());
  while (!bytes.empty() && !stopped_) {
    const std::size_t n = std::min(bytes.size(), block);
    std::memcpy(data_.get() + size_, bytes.data(), n);
    bytes.remove_prefix(n);
    Added(n);
    SplitLines(false);
  }
  SplitLines(true);
}

void CCsvFile::SplitLines(bool atEnd) {
  std::size_t lineEnd = 0;
  while (!stopped_ && FindLineEnd(atEnd, lineEnd)) {
    HandleLine(lineBegin_, lineEnd);
    lineBegin_ = pieceBegin_ = searched_ = lineEnd;
    lineQuotes_ = lineCrs_ = 0;
  }
}

bool CCsvFile::FindLineEnd(bool atEnd, std::size_t& lineEnd) {
  const char* const base = data_.get();
  for (;;) {
    if (lineBegin_ == size_) return false;  // nothing left
    // A piece is at most kMaxPiece characters after CR LF became LF. A CR
    // can only vanish right before the piece's line feed, so the piece ends
    // at a line feed at most kMaxPiece - 1 bytes in, or at one kMaxPiece
    // bytes in that follows a CR; otherwise after kMaxPiece bytes.
    const std::size_t cut = pieceBegin_ + kMaxPiece;
    const std::size_t limit = std::min(size_, cut);
    csvscan::LineCounts counts;
    const char* lf = csvscan::FindLineFeed(base + searched_, base + limit, counts);
    lineQuotes_ += counts.quotes;
    lineCrs_ += counts.carriageReturns;
    searched_ = static_cast<std::size_t>(lf - base);
    std::size_t pieceEnd = 0;
    if (searched_ < limit) {
      pieceEnd = searched_ + 1;
    } else if (size_ > cut) {
      const bool crLf = base[cut] == '\n' && base[cut - 1] == '\r';
      pieceEnd = crLf ? cut + 1 : cut;
    } else if (atEnd) {
      pieceEnd = size_;
    } else {
      return false;  // the piece's end is not known yet
    }
    pieceBegin_ = searched_ = pieceEnd;
    if (lineQuotes_ % 2 == 0 || (atEnd && pieceEnd == size_)) {
      lineEnd = pieceEnd;
      return true;
    }
  }
}

void CCsvFile::HandleLine(std::size_t begin, std::size_t end) {
  char* line = data_.get() + begin;
  std::size_t length = end - begin;
  const std::string_view raw(line, length);
  // A line without a comma that names "[Template]" ends the data. Making
  // CR LF a LF neither makes nor breaks a comma or that text.
  if (raw.find(',') == std::string_view::npos && raw.find("[Template]") != std::string_view::npos) {
    stopped_ = true;
    return;
  }
  if (lineCrs_ != 0) {
    if (lineCrs_ == 1 && length >= 2 && line[length - 1] == '\n' && line[length - 2] == '\r') {
      // The usual case: only the line's own CR LF.
      line[length - 2] = '\n';
      --length;
    } else {
      length = TranslateLineEnds(line, length, sawCr_);
    }
  }
  SplitLine(line, length);
}

void CCsvFile::SplitLine(char* line, std::size_t length) {
  // The working string is the line followed by one comma; that comma is
  // position `length` and is never stored.
  char* const end = line + length;
  std::int32_t count = 0;
  std::size_t pos = 0;
  while (pos <= length) {
    char* const from = line + pos;
    char* const at = const_cast<char*>(csvscan::FindCommaOrQuote(from, end));
    if (at == end || *at == ',') {
      const char* fieldEnd = at;
      if (at == end && fieldEnd != from && fieldEnd[-1] == '\n') --fieldEnd;
      AddField(from, fieldEnd);
      ++count;
      pos = static_cast<std::size_t>(at - line) + 1;
      continue;
    }
    // An opening quote: the field runs to the first quote that is not
    // followed by another quote (the appended comma follows the last byte).
    char* const start = at + 1;
    char* close = start;
    bool closed = false;
    bool doubled = false;
    while (close < end) {
      char* q = static_cast<char*>(std::memchr(close, '"', static_cast<std::size_t>(end - close)));
      if (q == nullptr) break;
      close = q;
      if (close + 1 < end && close[1] == '"') {
        close += 2;
        doubled = true;
        continue;
      }
      closed = true;
      break;
    }
    if (!closed) break;  // unterminated: the rest of the line is lost
    AddField(start, doubled ? UndoubleQuotes(start, close) : close);
    ++count;
    // Whatever stands between the closing quote and the next comma is lost.
    const std::size_t after = static_cast<std::size_t>(close - line) + 1;
    const void* comma = std::memchr(close + 1, ',', length - after);
    pos =
        comma != nullptr ? static_cast<std::size_t>(static_cast<const char*>(comma) - line) + 1 : length + 1;
  }
  if (fieldsPerRow_ == 0) fieldsPerRow_ = count;
  ++rows_;
}

std::string_view CCsvFile::Field(std::size_t index) const {
  if (index >= fieldCount_) return {};
  const Span& s = spans_[index >> kSpanShift][index & (kSpansPerBlock - 1)];
  return {data_.get() + s.begin, s.end - s.begin};
}

std::string_view CCsvFile::RowField(std::size_t row, std::size_t column) const {
  const std::uint64_t index =
      static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(fieldsPerRow_) + column;
  if (index >= fieldCount_) return {};
  return Field(static_cast<std::size_t>(index));
}

std::int32_t CCsvFile::FindColumn(std::string_view name) const {
  const std::size_t n = std::min(static_cast<std::size_t>(fieldsPerRow_), fieldCount_);
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view field = Field(i);
    // Fields compare as text: a zero byte ends them.
    field = field.substr(0, field.find('\0'));
    if (field == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace qx::conv
