#include "csv_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "binary_file.h"

namespace qx::conv {

// Turns a stream of raw file bytes into logical lines and hands each to the
// CSV file's splitter. Text-mode translation (CR LF to LF) is done here, so
// a CR at the end of one block waits for the first byte of the next.
class CsvLineReader {
 public:
  explicit CsvLineReader(CCsvFile& csv) : csv_(csv) {}

  // Feeds raw bytes; `buffer` may be modified (translated in place).
  void Feed(char* buffer, std::size_t size) {
    if (size == 0 || csv_.stopped_) return;
    std::size_t out = 0;
    std::size_t i = 0;
    if (!csv_.sawZero_ && std::memchr(buffer, '\0', size) != nullptr) csv_.sawZero_ = true;
    if (pendingCr_) {
      pendingCr_ = false;
      if (buffer[0] != '\n') KeepCr();
    }
    // Compact CR LF pairs to LF; a CR at the very end is held back.
    const char* cr = static_cast<const char*>(std::memchr(buffer, '\r', size));
    if (cr == nullptr) {
      Pieces(buffer, size);
      return;
    }
    out = i = static_cast<std::size_t>(cr - buffer);
    while (i < size) {
      const char* next = static_cast<const char*>(std::memchr(buffer + i, '\r', size - i));
      const std::size_t stop = next != nullptr ? static_cast<std::size_t>(next - buffer) : size;
      if (stop > i) std::memmove(buffer + out, buffer + i, stop - i);
      out += stop - i;
      i = stop;
      if (i == size) break;
      if (i + 1 == size) {
        pendingCr_ = true;
        break;
      }
      ++i;
      if (buffer[i] == '\n') continue;  // CR LF: the line feed is copied next
      csv_.sawCr_ = true;
      buffer[out++] = '\r';
    }
    Pieces(buffer, out);
  }

  // End of the file: a held-back CR and the last, unfinished line.
  void End() {
    if (pendingCr_) {
      pendingCr_ = false;
      KeepCr();
    }
    if (!line_.empty()) EmitLine();
  }

 private:
  void KeepCr() {
    const char cr = '\r';
    csv_.sawCr_ = true;
    Pieces(&cr, 1);
  }

  // Cuts translated text into physical pieces (at most kMaxPiece characters,
  // ending at a line feed when there is one) and joins them into logical
  // lines.
  void Pieces(const char* p, std::size_t n) {
    while (n > 0 && !csv_.stopped_) {
      const std::size_t room = CCsvFile::kMaxPiece - pieceLength_;
      const std::size_t look = std::min(room, n);
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', look));
      const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - p) + 1 : look;
      Append(p, take);
      p += take;
      n -= take;
      if (lf != nullptr || take == room) {
        pieceLength_ = 0;
        if (!oddQuotes_) EmitLine();
      } else {
        pieceLength_ += take;
      }
    }
  }

  void Append(const char* p, std::size_t n) {
    line_.append(p, n);
    const char* end = p + n;
    for (const char* q = p;
         (q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end - q)))) != nullptr;
         ++q) {
      oddQuotes_ = !oddQuotes_;
    }
  }

  void EmitLine() {
    std::string_view line(line_);
    if (line.find(',') == std::string_view::npos && line.find("[Template]") != std::string_view::npos) {
      csv_.stopped_ = true;
    } else {
      csv_.SplitLine(line);
    }
    line_.clear();
    oddQuotes_ = false;
  }

  CCsvFile& csv_;
  std::string line_;
  std::size_t pieceLength_ = 0;
  bool oddQuotes_ = false;
  bool pendingCr_ = false;
};

void CCsvFile::Clear() {
  data_.clear();
  ends_.clear();
  fieldsPerRow_ = 0;
  rows_ = 0;
  failed_ = false;
  stopped_ = false;
  sawZero_ = false;
  sawCr_ = false;
}

bool CCsvFile::Read(const std::string& path) {
  Clear();
  path_ = path;
  CsvLineReader reader(*this);
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    // Field bytes never outnumber the file's bytes; reserving them spares
    // copies while the list grows (not for sizes a file system may report
    // for things that are not plain files).
    constexpr std::int64_t kMaxReserve = std::int64_t{1} << 28;
    if (file.Length() > 0 && file.Length() <= kMaxReserve)
      data_.reserve(static_cast<std::size_t>(file.Length()));
    std::vector<char> block(1 << 16);
    while (!stopped_) {
      const std::size_t got = file.Read(block.data(), block.size());
      if (got == 0) break;
      reader.Feed(block.data(), got);
    }
    reader.End();
  } catch (const FileError&) {
    failed_ = true;
  }
  return !failed_;
}

void CCsvFile::Parse(std::string_view bytes) {
  Clear();
  CsvLineReader reader(*this);
  std::vector<char> block(1 << 16);
  while (!bytes.empty() && !stopped_) {
    const std::size_t n = std::min(bytes.size(), block.size());
    std::memcpy(block.data(), bytes.data(), n);
    bytes.remove_prefix(n);
    reader.Feed(block.data(), n);
  }
  reader.End();
}

void CCsvFile::AppendField(std::string_view text) {
  data_.append(text);
  EndField();
}

void CCsvFile::AppendQuotedField(std::string_view text) {
  // Every quote in `text` is the first of a doubled pair: keep one of each.
  for (std::size_t i = 0; i < text.size(); ++i) {
    data_.push_back(text[i]);
    if (text[i] == '"') ++i;
  }
  EndField();
}

void CCsvFile::EndField() { ends_.push_back(data_.size()); }

void CCsvFile::SplitLine(std::string_view line) {
  // The working string is the line followed by one comma; that comma is
  // position line.size() and is never stored.
  const std::size_t end = line.size();
  auto at = [&](std::size_t i) { return i < end ? line[i] : ','; };
  std::int32_t count = 0;
  std::size_t pos = 0;
  while (pos <= end) {
    std::size_t i = pos;
    while (i < end && line[i] != ',' && line[i] != '"') ++i;
    if (at(i) == ',') {
      std::string_view field = line.substr(pos, i - pos);
      if (i == end && !field.empty() && field.back() == '\n') field.remove_suffix(1);
      AppendField(field);
      ++count;
      pos = i + 1;
      continue;
    }
    // An opening quote: the field runs to the first quote that is not
    // followed by another quote.
    const std::size_t start = i + 1;
    std::size_t close = start;
    bool closed = false;
    while (close < end) {
      const char* q = static_cast<const char*>(std::memchr(line.data() + close, '"', end - close));
      if (q == nullptr) break;
      close = static_cast<std::size_t>(q - line.data());
      if (at(close + 1) == '"') {
        close += 2;
        continue;
      }
      closed = true;
      break;
    }
    if (!closed) break;  // unterminated: the rest of the line is lost
    AppendQuotedField(line.substr(start, close - start));
    ++count;
    // Whatever stands between the closing quote and the next comma is lost.
    std::size_t comma = close + 1;
    while (comma < end && line[comma] != ',') ++comma;
    pos = comma + 1;
  }
  if (fieldsPerRow_ == 0) fieldsPerRow_ = count;
  ++rows_;
}

std::string_view CCsvFile::Field(std::size_t index) const {
  if (index >= ends_.size()) return {};
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(data_).substr(begin, ends_[index] - begin);
}

std::string_view CCsvFile::RowField(std::size_t row, std::size_t column) const {
  const std::uint64_t index =
      static_cast<std::uint64_t>(row) * static_cast<std::uint64_t>(fieldsPerRow_) + column;
  if (index >= ends_.size()) return {};
  return Field(static_cast<std::size_t>(index));
}

std::int32_t CCsvFile::FindColumn(std::string_view name) const {
  const std::size_t n = std::min(static_cast<std::size_t>(fieldsPerRow_), ends_.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view field = Field(i);
    // Fields compare as text: a zero byte ends them.
    field = field.substr(0, field.find('\0'));
    if (field == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace qx::conv
