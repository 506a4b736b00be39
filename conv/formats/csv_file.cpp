#include "csv_file.h"

#include <algorithm>
#include <cstring>

#include "binary_file.h"
#include "csv_scan.h"

namespace qx::conv {
namespace {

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

std::size_t CCsvBytesInput::Read(char* into, std::size_t size) {
  if (bytes_.empty()) {
    if (failAtEnd_) throw FileError("cannot read");
    return 0;
  }
  const std::size_t n = std::min({size, block_, bytes_.size()});
  std::memcpy(into, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

namespace {

class FileInput final : public ICsvInput {
 public:
  explicit FileInput(CBinaryFile& file) : file_(file) {}
  std::size_t Read(char* into, std::size_t size) override { return file_.Read(into, size); }

 private:
  CBinaryFile& file_;
};

}  // namespace

void CCsvFile::Start(ICsvSink& sink) {
  sink_ = &sink;
  size_ = 0;
  fieldsPerRow_ = 0;
  rows_ = 0;
  failed_ = false;
  stopped_ = false;
  sawZero_ = false;
  sawCr_ = false;
  lineBegin_ = pieceBegin_ = searched_ = 0;
  lineQuotes_ = lineCrs_ = 0;
}

void CCsvFile::MakeRoom(std::size_t block) {
  if (capacity_ - size_ >= block) return;
  if (lineBegin_ != 0) {
    // Only the unfinished line is kept; it moves to the front.
    size_ -= lineBegin_;
    if (size_ != 0) std::memmove(data_.get(), data_.get() + lineBegin_, size_);
    pieceBegin_ -= lineBegin_;
    searched_ -= lineBegin_;
    lineBegin_ = 0;
    if (capacity_ - size_ >= block) return;
  }
  const std::size_t capacity = std::max({kWindow, size_ + block, capacity_ * 2});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

void CCsvFile::Added(std::size_t count) {
  if (!sawZero_ && std::memchr(data_.get() + size_, '\0', count) != nullptr) sawZero_ = true;
  size_ += count;
}

bool CCsvFile::Read(const std::string& path, ICsvSink& sink) {
  path_ = path;
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    FileInput input(file);
    return Read(input, sink);
  } catch (const FileError&) {
    // The file could not be opened.
    Start(sink);
    sink_ = nullptr;
    failed_ = true;
    return false;
  }
}

bool CCsvFile::Read(ICsvInput& input, ICsvSink& sink) {
  Start(sink);
  while (!stopped_) {
    MakeRoom(kReadBlock);
    std::size_t got = 0;
    try {
      got = input.Read(data_.get() + size_, kReadBlock);
    } catch (const FileError&) {
      // Only the input's failures end the reading quietly; a sink's own
      // failures reach its caller.
      failed_ = true;
      break;
    }
    if (got == 0) break;
    Added(got);
    SplitLines(false);
  }
  if (!failed_) SplitLines(true);
  sink_ = nullptr;
  return !failed_;
}

void CCsvFile::Parse(std::string_view bytes, ICsvSink& sink, std::size_t block) {
  CCsvBytesInput input(bytes, block);
  Read(input, sink);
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
  fields_.clear();
  std::size_t pos = 0;
  while (pos <= length) {
    char* const from = line + pos;
    char* const at = const_cast<char*>(csvscan::FindCommaOrQuote(from, end));
    if (at == end || *at == ',') {
      const char* fieldEnd = at;
      if (at == end && fieldEnd != from && fieldEnd[-1] == '\n') --fieldEnd;
      fields_.emplace_back(from, static_cast<std::size_t>(fieldEnd - from));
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
    const char* const fieldEnd = doubled ? UndoubleQuotes(start, close) : close;
    fields_.emplace_back(start, static_cast<std::size_t>(fieldEnd - start));
    // Whatever stands between the closing quote and the next comma is lost.
    const std::size_t after = static_cast<std::size_t>(close - line) + 1;
    const void* comma = std::memchr(close + 1, ',', length - after);
    pos =
        comma != nullptr ? static_cast<std::size_t>(static_cast<const char*>(comma) - line) + 1 : length + 1;
  }
  if (fieldsPerRow_ == 0) fieldsPerRow_ = static_cast<std::int32_t>(fields_.size());
  ++rows_;
  if (!sink_->Line(*this, fields_)) stopped_ = true;
}

}  // namespace qx::conv
