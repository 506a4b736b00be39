#include "csv_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "binary_file.h"
#include "csv_scan.h"

namespace qx::conv {
namespace {

using csvscan::kChunk;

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

// Moves `n` bytes (Width <= n <= 2 * Width) as a head and a tail piece of
// `Width` bytes that may overlap; both are loaded before either is stored.
template <std::size_t Width>
void MoveHeadAndTail(char* to, const char* from, std::size_t n) {
  char head[Width];
  char tail[Width];
  std::memcpy(head, from, Width);
  std::memcpy(tail, from + n - Width, Width);
  std::memcpy(to, head, Width);
  std::memcpy(to + n - Width, tail, Width);
}

// Moves `n` bytes down to `to` (below `from`, the ranges may overlap). The
// usual pieces between doubled quotes are short: every byte is loaded
// before any is stored, without a library call. Longer ones go to memmove:
// these moves read bytes that the previous one has just stored, and there
// wider head-and-tail pieces measured slower than the call.
void MoveDown(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memmove(to, from, n);
  } else if (n > 16) {
    MoveHeadAndTail<16>(to, from, n);
  } else if (n >= 8) {
    MoveHeadAndTail<8>(to, from, n);
  } else if (n >= 4) {
    MoveHeadAndTail<4>(to, from, n);
  } else if (n != 0) {
    const char a = from[0];
    const char b = from[n / 2];
    const char c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  }
}

}  // namespace

std::size_t CCsvBytesInput::Read(char* into, std::size_t size) {
  if (bytes_.empty()) {
    if (failAtEnd_) throw FileError("cannot read");
    return 0;
  }
  const std::size_t n = std::min(std::min(size, block_), bytes_.size());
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
  lineQuoteBits_ = 0;
  lineCrs_ = 0;
}

void CCsvFile::MakeRoom(std::size_t block) {
  if (capacity_ - size_ >= block) return;
  const std::size_t drop = lineBegin_ / kChunk * kChunk;
  if (drop != 0) {
    // Only the unfinished line is kept; it moves to the front with the rest
    // of its first chunk, so every byte keeps its place in its chunk.
    const std::size_t chunks = (size_ - drop + kChunk - 1) / kChunk;
    std::memmove(data_.get(), data_.get() + drop, chunks * kChunk);
    std::memmove(bits_.get(), bits_.get() + drop / kChunk, chunks * sizeof(ChunkBits));
    size_ -= drop;
    lineBegin_ -= drop;
    pieceBegin_ -= drop;
    searched_ -= drop;
    if (capacity_ - size_ >= block) return;
  }
  const std::size_t wanted = std::max({4 * request_, size_ + block, capacity_ * 2});
  const std::size_t capacity = (wanted + kChunk - 1) / kChunk * kChunk;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  auto bits = std::make_unique_for_overwrite<ChunkBits[]>(capacity / kChunk);
  const std::size_t chunks = (size_ + kChunk - 1) / kChunk;
  if (chunks != 0) {
    std::memcpy(data.get(), data_.get(), chunks * kChunk);
    std::memcpy(bits.get(), bits_.get(), chunks * sizeof(ChunkBits));
  }
  data_ = std::move(data);
  bits_ = std::move(bits);
  capacity_ = capacity;
}

void CCsvFile::MarkChunks(std::size_t from, std::size_t to) {
  const std::size_t first = from / kChunk;
  csvscan::MarkChunks(data_.get() + first * kChunk, (to + kChunk - 1) / kChunk - first, bits_.get() + first);
}

void CCsvFile::Added(std::size_t count) {
  ChunkBits* const chunks = bits_.get();
  const std::size_t from = size_;
  size_ += count;
  const std::size_t padded = (size_ + kChunk - 1) / kChunk * kChunk;
  std::memset(data_.get() + size_, 0, padded - size_);
  if (count >= kChunk) {
    MarkChunks(from, size_);
  } else {
    // A few bytes (reads of small blocks): the bits of the 8-byte words
    // holding them are added to those of the bytes before them in their
    // chunk (a word's other bytes are either there already or zero).
    for (std::size_t at = from / 8 * 8; at < size_; at += 8) {
      ChunkBits& bits = chunks[at / kChunk];
      if (at % kChunk == 0 && at >= from) bits = ChunkBits{};
      const csvscan::Masks m = csvscan::WordMasks(data_.get() + at);
      const std::size_t shift = at % kChunk;
      bits.lineFeeds |= m.lineFeeds << shift;
      bits.quotes |= m.quotes << shift;
      bits.commas |= m.commas << shift;
      bits.carriageReturns |= m.carriageReturns << shift;
    }
  }
  if (!sawZero_ && std::memchr(data_.get() + from, '\0', count) != nullptr) sawZero_ = true;
}

bool CCsvFile::Read(const std::string& path, ICsvSink& sink) {
  path_ = path;
  try {
    CBinaryFile file(path, CBinaryFile::Mode::kRead);
    FileInput input(file);
    return ReadFrom(input, sink, static_cast<std::size_t>(file.Length()));
  } catch (const FileError&) {
    // The file could not be opened.
    Start(sink);
    sink_ = nullptr;
    failed_ = true;
    return false;
  }
}

bool CCsvFile::Read(ICsvInput& input, ICsvSink& sink) { return ReadFrom(input, sink, 0); }

bool CCsvFile::ReadFrom(ICsvInput& input, ICsvSink& sink, std::size_t expected) {
  Start(sink);
  // A small input gets a small window (a file may still grow meanwhile).
  request_ = expected == 0 ? kReadBlock : std::min(kReadBlock, (expected + kChunk) / kChunk * kChunk);
  while (!stopped_) {
    MakeRoom(request_);
    std::size_t got = 0;
    try {
      got = input.Read(data_.get() + size_, request_);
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
  ReadFrom(input, sink, bytes.size());
}

// Kept inline: it runs once or twice per line.
[[gnu::always_inline]] inline std::size_t CCsvFile::Next(std::size_t from, std::size_t to,
                                                         std::uint64_t ChunkBits::*pick) const {
  const ChunkBits* const chunks = bits_.get();
  if (from >= to) return to;
  std::size_t k = from / kChunk;
  std::uint64_t bits = chunks[k].*pick & (~std::uint64_t{0} << (from % kChunk));
  while (bits == 0) {
    if (++k * kChunk >= to) return to;
    bits = chunks[k].*pick;
  }
  return std::min(to, k * kChunk + static_cast<std::size_t>(std::countr_zero(bits)));
}

void CCsvFile::SplitLines(bool atEnd) {
  std::size_t lineEnd = 0;
  while (!stopped_ && FindLineEnd(atEnd, lineEnd)) {
    HandleLine(lineBegin_, lineEnd);
    lineBegin_ = pieceBegin_ = searched_ = lineEnd;
    lineQuoteBits_ = 0;
    lineCrs_ = 0;
  }
}

bool CCsvFile::FindLineEnd(bool atEnd, std::size_t& lineEnd) {
  const ChunkBits* const chunks = bits_.get();
  const char* const base = data_.get();
  for (;;) {
    if (lineBegin_ == size_) return false;  // nothing left
    // A piece is at most kMaxPiece characters after CR LF became LF. A CR
    // can only vanish right before the piece's line feed, so the piece ends
    // at a line feed at most kMaxPiece - 1 bytes in, or at one kMaxPiece
    // bytes in that follows a CR; otherwise after kMaxPiece bytes.
    const std::size_t cut = pieceBegin_ + kMaxPiece;
    const std::size_t limit = std::min(size_, cut);
    // The first line feed in [searched_, limit), with the quotes and CRs
    // before it.
    std::size_t lf = limit;
    for (std::size_t at = searched_; at < limit;) {
      const std::size_t k = at / kChunk;
      const std::size_t chunkEnd = std::min(limit, k * kChunk + kChunk);
      std::uint64_t range = ~std::uint64_t{0} << (at % kChunk);
      if (chunkEnd - k * kChunk < kChunk) range &= (std::uint64_t{1} << (chunkEnd - k * kChunk)) - 1;
      const ChunkBits& bits = chunks[k];
      const std::uint64_t feeds = bits.lineFeeds & range;
      if (feeds != 0) {
        range &= (feeds & (~feeds + 1)) - 1;  // below the first one
        lf = k * kChunk + static_cast<std::size_t>(std::countr_zero(feeds));
      }
      lineQuoteBits_ ^= bits.quotes & range;
      if ((bits.carriageReturns & range) != 0)
        lineCrs_ += static_cast<std::size_t>(std::popcount(bits.carriageReturns & range));
      if (feeds != 0) break;
      at = chunkEnd;
    }
    searched_ = lf;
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
    if (std::popcount(lineQuoteBits_) % 2 == 0 || (atEnd && pieceEnd == size_)) {
      lineEnd = pieceEnd;
      return true;
    }
  }
}

void CCsvFile::HandleLine(std::size_t begin, std::size_t end) {
  char* line = data_.get() + begin;
  std::size_t length = end - begin;
  // A line without a comma that names "[Template]" ends the data. Making
  // CR LF a LF neither makes nor breaks a comma or that text.
  if (Next(begin, end, &ChunkBits::commas) == end &&
      std::string_view(line, length).find("[Template]") != std::string_view::npos) {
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
      MarkChunks(begin, end);
    }
  }
  SplitLine(begin, begin + length);
}

void CCsvFile::SplitLine(std::size_t begin, std::size_t end) {
  const ChunkBits* const chunks = bits_.get();
  // The working string is the line followed by one comma; that comma is
  // position `end` and is never stored.
  char* const d = data_.get();
  fields_.clear();
  std::size_t pos = begin;
  // The commas and quotes of chunk k from `pos` on.
  std::size_t k = pos / kChunk;
  std::uint64_t marks = (chunks[k].commas | chunks[k].quotes) & (~std::uint64_t{0} << (pos % kChunk));
  while (pos <= end) {
    while (marks == 0 && ++k * kChunk < end) marks = chunks[k].commas | chunks[k].quotes;
    const std::size_t at =
        marks == 0 ? end : std::min(end, k * kChunk + static_cast<std::size_t>(std::countr_zero(marks)));
    if (at == end || (chunks[k].commas >> (at % kChunk) & 1) != 0) {
      std::size_t fieldEnd = at;
      if (at == end && fieldEnd != pos && d[fieldEnd - 1] == '\n') --fieldEnd;
      fields_.emplace_back(d + pos, fieldEnd - pos);
      pos = at + 1;
      marks &= marks - 1;
      continue;
    }
    // An opening quote: the field runs to the first quote that is not
    // followed by another quote (the appended comma follows the last byte).
    // Each doubled pair keeps one quote; the bytes move down in place.
    const std::size_t start = at + 1;
    std::size_t out = start;
    std::size_t in = start;
    auto keep = [&](std::size_t to) {
      if (out != in) MoveDown(d + out, d + in, to - in);
      out += to - in;
    };
    // The quotes of chunk qk from `start` on.
    std::size_t qk = start / kChunk;
    std::uint64_t quotes = chunks[qk].quotes & (~std::uint64_t{0} << (start % kChunk));
    auto nextQuote = [&] {
      while (quotes == 0) {
        if (++qk * kChunk >= end) return end;
        quotes = chunks[qk].quotes;
      }
      const std::size_t q = qk * kChunk + static_cast<std::size_t>(std::countr_zero(quotes));
      quotes &= quotes - 1;
      return std::min(q, end);
    };
    std::size_t close = end;
    for (;;) {
      const std::size_t q = nextQuote();
      if (q == end) break;
      if (q + 1 < end && d[q + 1] == '"') {
        keep(q + 1);
        in = q + 2;
        (void)nextQuote();  // the pair's second quote
        continue;
      }
      keep(q);
      close = q;
      break;
    }
    if (close == end) break;  // unterminated: the rest of the line is lost
    fields_.emplace_back(d + start, out - start);
    // Whatever stands between the closing quote and the next comma is lost.
    pos = close + 1 < end && d[close + 1] == ',' ? close + 2 : Next(close + 1, end, &ChunkBits::commas) + 1;
    if (pos > end) break;
    k = pos / kChunk;
    marks = (chunks[k].commas | chunks[k].quotes) & (~std::uint64_t{0} << (pos % kChunk));
  }
  if (fieldsPerRow_ == 0) fieldsPerRow_ = static_cast<std::int32_t>(fields_.size());
  ++rows_;
  if (!sink_->Line(*this, fields_)) stopped_ = true;
}

}  // namespace qx::conv
