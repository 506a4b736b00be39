// Merging of cairo's PDF documents: each part's cross-reference table gives
// where its objects lie; every object is copied with its references
// renumbered. Only an object's head, the text before its stream, is read
// into memory and token by token; the stream's bytes go from the part to
// the output in blocks, unread. Then a new page tree, catalog, table and
// trailer follow.
//
// Every size comes from the part itself and is bounded by its length: a
// damaged table cannot make the merge hold more than a small multiple of
// the part in memory.
#include "pdf_merge.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>

namespace qx::conv::preview {

namespace {

// Parts with more objects than this are refused (a page takes some ten).
constexpr std::uint64_t kMaxObjects = std::uint64_t{1} << 26;
// The fewest bytes an object takes in a part ("1 0 obj\nnull\nendobj\n"
// and more): object numbers beyond the part's length over this are refused.
constexpr std::uint64_t kMinObjectBytes = 8;
// The fewest bytes of one cross-reference entry as the lexer reads it
// ("0 0 f" and a blank); the standard form takes 20.
constexpr std::uint64_t kMinEntryBytes = 6;
// Streams are copied in blocks of this size.
constexpr std::size_t kCopyBlock = std::size_t{1} << 16;
// An object's head is first read in this many bytes, then in twice as many
// until its stream or end is seen.
constexpr std::size_t kFirstHead = 4096;
// How far before an object's end its stream's "endstream" is looked for.
constexpr std::size_t kStreamTail = 256;
// The end of a part that holds "startxref", its offset and "%%EOF".
constexpr std::size_t kTailBytes = 1024;

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

struct Token {
  enum Kind { kEnd, kInteger, kName, kKeyword, kOther, kError } kind = kEnd;
  std::size_t begin = 0, end = 0;
  std::string_view text;
  std::uint64_t value = 0;  // integers
  bool Is(Kind k, std::string_view t) const { return kind == k && text == t; }
};

// The tokens of PDF's object syntax; comments are skipped, strings and
// hexadecimal strings are one token each.
class Lexer {
 public:
  explicit Lexer(std::string_view text, std::size_t at = 0) : s_(text), pos_(at) {}

  Token Next() {
    for (;;) {
      while (pos_ < s_.size() && IsWhite(s_[pos_])) ++pos_;
      if (pos_ >= s_.size() || s_[pos_] != '%') break;
      while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
    }
    Token t;
    t.begin = pos_;
    if (pos_ >= s_.size()) return Done(t, Token::kEnd);
    const char c = s_[pos_];
    if (c == '(') return String(t);
    if (c == '<' || c == '>') {
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
        pos_ += 2;
        return Done(t, Token::kOther);
      }
      if (c == '>') return Done(t, Token::kError);
      const std::size_t close = s_.find('>', pos_);
      if (close == std::string_view::npos) return Done(t, Token::kError);
      pos_ = close + 1;
      return Done(t, Token::kOther);
    }
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      ++pos_;
      return Done(t, Token::kOther);
    }
    if (c == ')') return Done(t, Token::kError);
    const bool name = c == '/';
    if (name) ++pos_;
    while (pos_ < s_.size() && !IsWhite(s_[pos_]) && !IsDelimiter(s_[pos_])) ++pos_;
    if (name) return Done(t, Token::kName);
    const std::string_view word = s_.substr(t.begin, pos_ - t.begin);
    if (word.empty()) return Done(t, Token::kError);
    if (word.size() <= 18 &&
        std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      for (char d : word) t.value = t.value * 10 + static_cast<unsigned>(d - '0');
      return Done(t, Token::kInteger);
    }
    return Done(t, Token::kKeyword);
  }

 private:
  Token Done(Token& t, Token::Kind kind) {
    t.kind = kind;
    t.end = pos_;
    t.text = s_.substr(t.begin, pos_ - t.begin);
    return t;
  }
  Token String(Token& t) {
    int depth = 0;
    while (pos_ < s_.size()) {
      const char d = s_[pos_++];
      if (d == '\\') {
        ++pos_;
      } else if (d == '(') {
        ++depth;
      } else if (d == ')' && --depth == 0) {
        return Done(t, Token::kOther);
      }
    }
    pos_ = s_.size();
    return Done(t, Token::kError);
  }

  std::string_view s_;
  std::size_t pos_;
};

bool ReadAt(std::FILE* f, std::uint64_t offset, std::uint64_t size, std::string& out) {
  if (size > (std::uint64_t{1} << 31) || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  out.resize(static_cast<std::size_t>(size));
  return std::fread(out.data(), 1, out.size(), f) == out.size();
}

bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// One part: where each object lies, its catalog, page tree and pages.
struct Part {
  std::FILE* file = nullptr;
  std::string version;                 // the header line, "%PDF-1.5"
  std::vector<std::uint64_t> begin;    // by object number; 0 for none
  std::vector<std::uint64_t> end;      // where its bytes end
  std::vector<std::uint32_t> inOrder;  // object numbers in file order
  std::uint32_t root = 0, info = 0, pages = 0;
  std::vector<std::uint32_t> kids;
  std::vector<std::uint32_t> renumbered;  // new number by old; 0: not copied
  std::vector<char> used;                 // by page

  std::uint64_t length = 0;  // of the whole part

  bool Has(std::uint64_t n) const { return n > 0 && n < begin.size() && begin[n] != 0; }
  // Reads the head of object `n` into `text`: its bytes up to and with the
  // keyword "stream" or "endobj", or all of them when neither comes. The
  // object must begin with its own number; `at` is then where the number
  // ends. `keyword` is the closing keyword's token (kEnd when none).
  bool Head(std::uint32_t n, std::string& text, std::size_t& at, Token& keyword, std::string& error) const {
    const std::string which = "object " + std::to_string(n) + " of a part";
    const std::uint64_t size = end[n] - begin[n];
    for (std::uint64_t want = std::min<std::uint64_t>(size, kFirstHead);; want = std::min(size, want * 2)) {
      if (!ReadAt(file, begin[n], want, text)) return Fail(error, "cannot read " + which);
      Lexer lex(text);
      const Token number = lex.Next(), gen = lex.Next(), obj = lex.Next();
      if (number.kind != Token::kInteger || number.value != n || gen.kind != Token::kInteger ||
          !obj.Is(Token::kKeyword, "obj")) {
        if (want < size && obj.end == text.size()) continue;  // the first tokens run past the block
        return Fail(error, which + " is not where its table says");
      }
      at = number.end;
      keyword = Token{};
      for (Token t = lex.Next(); t.kind != Token::kEnd; t = lex.Next()) {
        // A token that touches the block's end may go on past it.
        if (t.end == text.size() && want < size) break;
        if (t.kind == Token::kError) break;
        if (t.Is(Token::kKeyword, "stream") || t.Is(Token::kKeyword, "endobj")) {
          keyword = t;
          text.resize(t.end);
          return true;
        }
      }
      if (want == size) return true;
    }
  }
};

// The reference "N G R" at `lex` (its first token already read as `first`).
bool ReadRef(Lexer& lex, const Token& first, std::uint64_t& number) {
  const Token gen = lex.Next();
  const Token r = lex.Next();
  if (first.kind != Token::kInteger || gen.kind != Token::kInteger || !r.Is(Token::kKeyword, "R"))
    return false;
  number = first.value;
  return true;
}

// The reference under `key` in the dictionary text of an object.
bool FindRef(std::string_view text, std::string_view key, std::uint64_t& number) {
  Lexer lex(text);
  for (Token t = lex.Next(); t.kind != Token::kEnd && t.kind != Token::kError; t = lex.Next()) {
    if (t.Is(Token::kName, key)) return ReadRef(lex, lex.Next(), number);
  }
  return false;
}

// The cross-reference table and trailer at `at`.
bool LoadTable(Part& p, std::uint64_t at, std::uint64_t size, std::string& error) {
  std::string text;
  if (!ReadAt(p.file, at, size - at, text)) return Fail(error, "cannot read the cross-reference table");
  Lexer lex(text);
  if (!lex.Next().Is(Token::kKeyword, "xref"))
    return Fail(error, "the part has no cross-reference table (a stream of one is not read)");
  Token t = lex.Next();
  while (t.kind == Token::kInteger) {
    const Token count = lex.Next();
    // Object numbers are bounded by the part's length, a section's entries
    // by the table's: no allocation beyond a small multiple of the part.
    if (count.kind != Token::kInteger || t.value + count.value > kMaxObjects ||
        t.value + count.value > p.length / kMinObjectBytes + 1 || count.value > text.size() / kMinEntryBytes)
      return Fail(error, "a cross-reference section is damaged");
    if (p.begin.size() < t.value + count.value) {
      p.begin.resize(t.value + count.value, 0);
      p.end.resize(t.value + count.value, 0);
    }
    for (std::uint64_t i = 0; i < count.value; ++i) {
      const Token offset = lex.Next(), gen = lex.Next(), use = lex.Next();
      if (offset.kind != Token::kInteger || gen.kind != Token::kInteger || use.kind != Token::kKeyword)
        return Fail(error, "a cross-reference entry is damaged");
      if (use.text == "f") continue;
      if (use.text != "n" || gen.value != 0 || offset.value == 0 || offset.value >= at || t.value + i == 0)
        return Fail(error, "a cross-reference entry is not of a plain object");
      p.begin[t.value + i] = offset.value;
    }
    t = lex.Next();
  }
  if (!t.Is(Token::kKeyword, "trailer") || !lex.Next().Is(Token::kOther, "<<"))
    return Fail(error, "the part has no trailer");
  for (int depth = 1; depth > 0;) {
    t = lex.Next();
    if (t.kind == Token::kEnd || t.kind == Token::kError) return Fail(error, "the trailer is damaged");
    std::uint64_t n = 0;
    if (t.Is(Token::kOther, "<<")) {
      ++depth;
    } else if (t.Is(Token::kOther, ">>")) {
      --depth;
    } else if (t.Is(Token::kName, "/Prev") || t.Is(Token::kName, "/Encrypt") ||
               t.Is(Token::kName, "/XRefStm")) {
      return Fail(error, "the part is updated or encrypted (" + std::string(t.text) + ")");
    } else if (t.Is(Token::kName, "/Root") || t.Is(Token::kName, "/Info")) {
      const bool root = t.text == "/Root";
      if (!ReadRef(lex, lex.Next(), n) || !p.Has(n)) return Fail(error, "the trailer names no object");
      (root ? p.root : p.info) = static_cast<std::uint32_t>(n);
    }
  }
  if (p.root == 0) return Fail(error, "the trailer names no catalog");
  return true;
}

bool Load(Part& p, std::string& error) {
  if (fseeko(p.file, 0, SEEK_END) != 0) return Fail(error, "cannot read a part");
  const off_t length = ftello(p.file);
  if (length < 16) return Fail(error, "a part is empty");
  const auto size = static_cast<std::uint64_t>(length);
  p.length = size;
  std::string head, tail;
  if (!ReadAt(p.file, 0, std::min<std::uint64_t>(size, 16), head) || head.rfind("%PDF-", 0) != 0)
    return Fail(error, "a part is no PDF document");
  p.version = head.substr(0, head.find_first_of("\r\n"));
  const std::uint64_t tailAt = size - std::min<std::uint64_t>(size, kTailBytes);
  if (!ReadAt(p.file, tailAt, size - tailAt, tail)) return Fail(error, "cannot read a part");
  const std::size_t start = tail.rfind("startxref");
  Lexer lex(tail, start == std::string::npos ? tail.size() : start);
  const Token keyword = lex.Next(), at = lex.Next();
  if (!keyword.Is(Token::kKeyword, "startxref") || at.kind != Token::kInteger || at.value >= size)
    return Fail(error, "a part has no cross-reference offset");
  if (!LoadTable(p, at.value, size, error)) return false;

  // Each object's bytes run to the next object, the last one's to the table.
  for (std::uint32_t n = 1; n < p.begin.size(); ++n)
    if (p.begin[n] != 0) p.inOrder.push_back(n);
  std::sort(p.inOrder.begin(), p.inOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return p.begin[a] < p.begin[b]; });
  for (std::size_t i = 0; i < p.inOrder.size(); ++i) {
    const std::uint64_t next = i + 1 < p.inOrder.size() ? p.begin[p.inOrder[i + 1]] : at.value;
    if (next <= p.begin[p.inOrder[i]]) return Fail(error, "two objects of a part share their place");
    p.end[p.inOrder[i]] = next;
  }

  std::string text;
  std::size_t body = 0;
  std::uint64_t pages = 0;
  Token closing;
  if (!p.Head(p.root, text, body, closing, error)) return false;
  if (!FindRef(text, "/Pages", pages) || !p.Has(pages))
    return Fail(error, "a part's catalog names no page tree");
  p.pages = static_cast<std::uint32_t>(pages);
  if (!p.Head(p.pages, text, body, closing, error)) return false;
  // A flat tree: the kids are the pages, as many as the count says.
  Lexer tree(text, body);
  std::uint64_t count = 0;
  bool haveKids = false, haveCount = false;
  for (Token t = tree.Next(); t.kind != Token::kEnd && !t.Is(Token::kKeyword, "endobj"); t = tree.Next()) {
    if (t.kind == Token::kError) return Fail(error, "a part's page tree is damaged");
    if (t.Is(Token::kName, "/Count")) {
      const Token n = tree.Next();
      if (n.kind != Token::kInteger) return Fail(error, "a part's page count is damaged");
      count = n.value;
      haveCount = true;
    } else if (t.Is(Token::kName, "/Kids")) {
      if (!tree.Next().Is(Token::kOther, "[")) return Fail(error, "a part's pages are damaged");
      for (Token k = tree.Next(); !k.Is(Token::kOther, "]"); k = tree.Next()) {
        std::uint64_t kid = 0;
        if (!ReadRef(tree, k, kid) || !p.Has(kid) || kid == p.pages || kid == p.root)
          return Fail(error, "a part's pages are damaged");
        p.kids.push_back(static_cast<std::uint32_t>(kid));
      }
      haveKids = true;
    }
  }
  if (!haveKids || !haveCount || count != p.kids.size())
    return Fail(error, "a part's page tree is not one level of pages");
  p.used.assign(p.kids.size(), 0);
  return true;
}

// The merged document goes to the sink in blocks; its length so far gives
// the offsets of its table.
class Output {
 public:
  explicit Output(const PdfSink& sink) : sink_(sink) {}
  std::uint64_t Offset() const { return written_ + buffer_.size(); }
  std::string& Buffer() { return buffer_; }
  bool Flush(bool always) {
    if (!ok_ || (!always && buffer_.size() < (1u << 20))) return ok_;
    ok_ = sink_(buffer_);
    written_ += buffer_.size();
    buffer_.clear();
    return ok_;
  }

 private:
  const PdfSink& sink_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  bool ok_ = true;
};

// Appends object `n` of `p` to `o` under its new number, its references
// renumbered; a stream and what follows it are copied from the part as
// they are, in blocks.
bool Copy(const Part& p, std::uint32_t n, Output& o, std::string& error) {
  const std::string damaged = "object " + std::to_string(n) + " of a part is damaged";
  std::string text;
  std::size_t copied = 0;
  Token keyword;
  if (!p.Head(n, text, copied, keyword, error)) return false;
  if (keyword.kind == Token::kEnd) return Fail(error, damaged);
  std::string& out = o.Buffer();
  Lexer lex(text, copied);
  out += std::to_string(p.renumbered[n]);
  Token before, last;  // the two tokens before the current one
  for (Token t = lex.Next(); t.begin < keyword.begin; t = lex.Next()) {
    if (t.kind == Token::kEnd || t.kind == Token::kError) return Fail(error, damaged);
    if (t.Is(Token::kKeyword, "R") && before.kind == Token::kInteger && last.kind == Token::kInteger) {
      const std::uint64_t to = before.value;
      if (to >= p.renumbered.size() || p.renumbered[to] == 0 || last.value != 0)
        return Fail(error, "object " + std::to_string(n) + " of a part refers to no object it keeps");
      out.append(text, copied, before.begin - copied);
      out += std::to_string(p.renumbered[to]);
      copied = before.end;
    }
    before = last;
    last = t;
  }
  out.append(text, copied, std::string::npos);

  // The rest of the object: a stream's bytes and "endstream endobj", or the
  // blanks after "endobj".
  std::uint64_t from = p.begin[n] + text.size();
  const std::uint64_t to = p.end[n];
  if (keyword.text == "stream") {
    std::string tail;
    const std::uint64_t tailAt = std::max(from, to - std::min<std::uint64_t>(to - from, kStreamTail));
    if (!ReadAt(p.file, tailAt, to - tailAt, tail))
      return Fail(error, "cannot read object " + std::to_string(n) + " of a part");
    if (tail.find("endstream") == std::string::npos) return Fail(error, "a stream of a part has no end");
  }
  char lastByte = text.back();
  std::string block;
  while (from < to) {
    const std::uint64_t take = std::min<std::uint64_t>(to - from, kCopyBlock);
    if (!ReadAt(p.file, from, take, block))
      return Fail(error, "cannot read object " + std::to_string(n) + " of a part");
    out += block;
    lastByte = block.back();
    from += take;
    if (!o.Flush(false)) return Fail(error, "cannot write the document");
  }
  if (lastByte != '\n' && lastByte != '\r') out += '\n';
  return true;
}

}  // namespace

bool MergePdf(const std::vector<std::FILE*>& parts, const std::vector<PageSource>& pages, const PdfSink& out,
              std::string& error) {
  if (parts.empty()) return Fail(error, "no parts to merge");
  std::vector<Part> ps(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    ps[i].file = parts[i];
    if (!Load(ps[i], error)) return false;
  }

  // New numbers: the parts' objects one part after another, less their
  // catalogs, page trees and all but the first one's information; then the
  // new page tree and catalog.
  std::uint64_t next = 1;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    Part& p = ps[i];
    p.renumbered.assign(p.begin.size(), 0);
    for (std::uint32_t n = 1; n < p.begin.size(); ++n) {
      if (!p.Has(n) || n == p.root || n == p.pages || (i > 0 && n == p.info)) continue;
      p.renumbered[n] = static_cast<std::uint32_t>(next++);
    }
  }
  const std::uint64_t tree = next++, catalog = next++;
  if (next > kMaxObjects) return Fail(error, "the merged document would have too many objects");
  for (Part& p : ps) p.renumbered[p.pages] = static_cast<std::uint32_t>(tree);

  std::string kids;
  for (const PageSource& s : pages) {
    if (s.part >= ps.size() || s.page >= ps[s.part].kids.size() || ps[s.part].used[s.page] != 0)
      return Fail(error, "page " + std::to_string(s.page + 1) + " of part " + std::to_string(s.part + 1) +
                             " is not there or placed twice");
    ps[s.part].used[s.page] = 1;
    kids += ' ' + std::to_string(ps[s.part].renumbered[ps[s.part].kids[s.page]]) + " 0 R";
  }
  for (const Part& p : ps) {
    if (std::find(p.used.begin(), p.used.end(), 0) != p.used.end()) return Fail(error, "a page has no place");
  }

  Output o(out);
  std::string version = ps[0].version;
  for (const Part& p : ps) version = std::max(version, p.version);
  o.Buffer() += version + "\n%\xB5\xED\xAE\xFB\n";
  std::vector<std::uint64_t> offsets(next, 0);
  for (const Part& p : ps) {
    for (std::uint32_t n : p.inOrder) {
      if (n == p.pages || p.renumbered[n] == 0) continue;
      offsets[p.renumbered[n]] = o.Offset();
      if (!Copy(p, n, o, error)) return false;
      if (!o.Flush(false)) return Fail(error, "cannot write the document");
    }
  }
  offsets[tree] = o.Offset();
  o.Buffer() += std::to_string(tree) + " 0 obj\n<< /Type /Pages\n   /Kids [" + kids + " ]\n   /Count " +
                std::to_string(pages.size()) + "\n>>\nendobj\n";
  offsets[catalog] = o.Offset();
  o.Buffer() += std::to_string(catalog) + " 0 obj\n<< /Type /Catalog\n   /Pages " + std::to_string(tree) +
                " 0 R\n>>\nendobj\n";
  const std::uint64_t table = o.Offset();
  o.Buffer() += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  for (std::uint64_t n = 1; n < next; ++n) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offsets[n]);
    o.Buffer() += entry;
    if (!o.Flush(false)) return Fail(error, "cannot write the document");
  }
  o.Buffer() +=
      "trailer\n<< /Size " + std::to_string(next) + "\n   /Root " + std::to_string(catalog) + " 0 R\n";
  if (ps[0].info != 0) o.Buffer() += "   /Info " + std::to_string(ps[0].renumbered[ps[0].info]) + " 0 R\n";
  o.Buffer() += ">>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
  if (!o.Flush(true)) return Fail(error, "cannot write the document");
  return true;
}

}  // namespace qx::conv::preview
