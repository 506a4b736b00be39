#include "qx/platform/profile.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "qx/platform/ascii_text.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/files.h"
#include "qx/platform/system_info.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx::profile {
namespace {

// Blanks as the profile functions see them: the C locale's and the
// end-of-file mark 0x1A.
constexpr std::string_view kProfileBlanks = " \t\n\v\f\r\x1a";

std::string_view Trim(std::string_view s) { return text::Trim(s, kProfileBlanks); }

}  // namespace

// The text up to the first NUL: the platform keeps names and values as
// terminated strings, so whatever follows a NUL byte is never seen.
std::string UpToNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// The document keeps every line of the file so that edits can rewrite it
// with all other lines untouched; sections and keys index into the lines.
//
// Reading follows the private-profile functions:
//  - lines end at CR, LF or CR LF; blank lines are skipped;
//  - a line whose first non-blank character is '[' and that has a ']' after
//    it starts a section named by the text between '[' and the last ']',
//    with blanks around it removed;
//  - any other line is a key: the text before the first '=' is the name and
//    the text after it the value, both without surrounding blanks; a line
//    without '=' is a key without a value, which hides later keys of the same
//    name and reads as absent;
//  - keys before the first section header belong to an unnamed head section,
//    found by an empty section name.
struct Document::Impl {
  struct Key {
    std::string name;
    std::string value;  // trimmed, quotes kept (removed when read)
    bool hasValue;
    std::size_t line;
  };
  struct Section {
    std::string name;
    std::size_t line;  // line of the header; npos for the unnamed head
    std::vector<Key> keys;
    // First key of each name (folded to lower case), for lookups in
    // constant time on large files.
    std::unordered_map<std::string, std::size_t> keyIndex = {};
  };
  std::vector<std::string> lines;
  std::vector<Section> sections;
  // First section of each name (folded to lower case).
  std::unordered_map<std::string, std::size_t> sectionIndex;
  bool crlf = true;
  bool bom = false;

  // Lookups trim the name asked for; the head section answers to "".
  const Section* FindSection(std::string_view name) const {
    auto it = sectionIndex.find(text::Lower(Trim(UpToNul(name))));
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
  }

  static const Key* FindKey(const Section& s, std::string_view name) {
    auto it = s.keyIndex.find(text::Lower(Trim(UpToNul(name))));
    return it == s.keyIndex.end() ? nullptr : &s.keys[it->second];
  }

  void BuildIndexes() {
    sectionIndex.clear();
    for (std::size_t i = 0; i < sections.size(); ++i) {
      auto& section = sections[i];
      sectionIndex.emplace(text::Lower(section.name), i);
      section.keyIndex.clear();
      for (std::size_t k = 0; k < section.keys.size(); ++k)
        section.keyIndex.emplace(text::Lower(section.keys[k].name), k);
    }
  }

  void Index() {
    sections.clear();
    sections.push_back(Section{"", std::string::npos, {}});
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = Trim(lines[i]);
      if (line.empty()) continue;
      if (line.front() == '[') {
        auto close = line.rfind(']');
        if (close != std::string_view::npos && close > 0) {
          sections.push_back(Section{UpToNul(Trim(line.substr(1, close - 1))), i, {}});
          continue;
        }
      }
      auto eq = line.find('=');
      if (eq == std::string_view::npos) {
        sections.back().keys.push_back(Key{UpToNul(line), "", false, i});
      } else {
        sections.back().keys.push_back(
            Key{UpToNul(Trim(line.substr(0, eq))), UpToNul(Trim(line.substr(eq + 1))), true, i});
      }
    }
    BuildIndexes();
  }
};

Document::Document() : impl_(std::make_unique<Impl>()) { impl_->Index(); }
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::Document(const Document& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Document& Document::operator=(const Document& o) {
  if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
  return *this;
}

Document Document::Parse(std::string_view bytes) {
  Document doc;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes.remove_prefix(3);
    doc.impl_->bom = true;
  }
  auto& lines = doc.impl_->lines;
  // One allocation for the line table (a CR LF pair counts twice here).
  lines.reserve(static_cast<std::size_t>(std::count_if(bytes.begin(), bytes.end(),
                                                       [](char c) { return c == '\r' || c == '\n'; })) +
                1);
  bool sawLf = false, sawCrlf = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
      sawCrlf = true;
      start = end + 2;
    } else {
      if (bytes[end] == '\n') sawLf = true;
      start = end + 1;
    }
  }
  // Edited files are written with CR LF unless the file used LF alone.
  doc.impl_->crlf = sawCrlf || !sawLf;
  doc.impl_->Index();
  return doc;
}

std::optional<std::string_view> Document::Find(std::string_view section, std::string_view key) const {
  const auto* s = impl_->FindSection(section);
  if (s == nullptr) return std::nullopt;
  const auto* k = Impl::FindKey(*s, key);
  if (k == nullptr || !k->hasValue) return std::nullopt;
  return std::string_view(k->value);
}

std::vector<std::string> Document::SectionNames() const {
  // Every named section in file order, duplicates included.
  std::vector<std::string> names;
  for (const auto& s : impl_->sections) {
    if (!s.name.empty()) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> Document::KeyNames(std::string_view section) const {
  // The section name is compared as given (not trimmed); keys without a
  // value and keys whose name starts with ';' are not listed.
  std::vector<std::string> names;
  for (const auto& s : impl_->sections) {
    if (!text::EqualNoCase(s.name, section)) continue;
    for (const auto& k : s.keys) {
      if (k.hasValue && (k.name.empty() || k.name.front() != ';')) names.push_back(k.name);
    }
    break;
  }
  return names;
}

void Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  auto& im = *impl_;
  std::string line(Trim(key));
  line.push_back('=');
  line.append(value);
  if (const auto* s = im.FindSection(section)) {
    if (const auto* k = Impl::FindKey(*s, key)) {
      im.lines[k->line] = line;
    } else {
      // After the section's last key (or its header when it has none; at the
      // top of the file for the head section).
      std::size_t at = !s->keys.empty()               ? s->keys.back().line + 1
                       : s->line == std::string::npos ? 0
                                                      : s->line + 1;
      im.lines.insert(im.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
  } else {
    if (!im.lines.empty() && !Trim(im.lines.back()).empty()) im.lines.emplace_back();
    std::string header(1, '[');
    header.append(Trim(section));
    header.push_back(']');
    im.lines.push_back(std::move(header));
    im.lines.push_back(line);
  }
  im.Index();
}

void Document::DeleteKey(std::string_view section, std::string_view key) {
  auto& im = *impl_;
  const auto* s = im.FindSection(section);
  if (s == nullptr) return;
  const auto* k = Impl::FindKey(*s, key);
  if (k == nullptr) return;
  im.lines.erase(im.lines.begin() + static_cast<std::ptrdiff_t>(k->line));
  im.Index();
}

void Document::DeleteSection(std::string_view section) {
  auto& im = *impl_;
  const auto* s = im.FindSection(section);
  if (s == nullptr) return;
  // The head section has no header line: it runs from the top of the file.
  std::size_t first = s->line == std::string::npos ? 0 : s->line;
  std::size_t last = im.lines.size();
  for (const auto& other : im.sections) {
    if (other.line != std::string::npos && other.line > first) last = std::min(last, other.line);
    if (s->line == std::string::npos && other.line != std::string::npos) last = std::min(last, other.line);
  }
  im.lines.erase(im.lines.begin() + static_cast<std::ptrdiff_t>(first),
                 im.lines.begin() + static_cast<std::ptrdiff_t>(last));
  im.Index();
}

std::string Document::Serialize() const {
  std::string out;
  if (impl_->bom) out = "\xEF\xBB\xBF";
  const char* eol = impl_->crlf ? "\r\n" : "\n";
  for (const auto& line : impl_->lines) {
    out += line;
    out += eol;
  }
  return out;
}

std::string ReadString(const Document& doc, std::string_view section, std::string_view key,
                       std::string_view def, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  std::string_view value;
  if (auto found = doc.Find(section, key)) {
    value = *found;
  } else {
    // The default loses its trailing spaces, then goes through the same
    // copy as a value (quotes included).
    value = def.substr(0, def.find('\0'));
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  }
  // A value in one matching pair of quotes loses them. The closing quote is
  // dropped only when the whole rest fits the buffer, as the platform does.
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  std::string out(value.substr(0, std::min(value.size(), bufferSize - 1)));
  if (quoted && bufferSize >= value.size() && !out.empty()) out.pop_back();
  return out;
}

std::uint32_t ReadInt(const Document& doc, std::string_view section, std::string_view key, std::int32_t def) {
  // The value is read into a 30-character buffer; an empty result gives the
  // default.
  std::string text = ReadString(doc, section, key, "", 30);
  if (text.empty()) return static_cast<std::uint32_t>(def);
  // Then the platform's string-to-integer conversion: every character up to
  // the blank is skipped, an optional sign, a lower-case 0x / 0o / 0b prefix
  // picks the base, digits are read until one does not fit the base, and
  // the value wraps around at 32 bits.
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i + 1 < text.size() && text[i] == '0') {
    char p = text[i + 1];
    if (p == 'x') base = 16;
    if (p == 'o') base = 8;
    if (p == 'b') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'z')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

namespace {
bool IsUtf16(std::string_view b) {
  return b.size() >= 2 && ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF'));
}

bool IsUtf8(std::string_view b) {
  return b.size() >= 3 && b[0] == '\xEF' && b[1] == '\xBB' && b[2] == '\xBF';
}

constexpr std::uint16_t kUtf8CodePage = 65001;
constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

// A file with a UTF-16 byte order mark holds wide text: it is read in the
// system's ANSI code page, as the ANSI profile functions hand it out.
std::string Utf16ToAnsi(std::string_view b) {
  bool little = b[0] == '\xFF';
  std::u16string wide;
  wide.reserve(b.size() / 2);
  for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
    unsigned lo = static_cast<unsigned char>(little ? b[i] : b[i + 1]);
    unsigned hi = static_cast<unsigned char>(little ? b[i + 1] : b[i]);
    wide.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  return WideToAnsi(wide, AnsiCodePage(), kWhole);
}

// A file with a UTF-8 byte order mark is read as UTF-8 and handed out in
// the ANSI code page in the same way.
std::string Utf8ToAnsi(std::string_view b) {
  return WideToAnsi(AnsiToWide(b.substr(3), kUtf8CodePage), AnsiCodePage(), kWhole);
}

// ANSI text (names and values given to a write) in UTF-8.
std::string AnsiToUtf8(std::string_view text) {
  return WideToAnsi(AnsiToWide(text, AnsiCodePage()), kUtf8CodePage, kWhole);
}

struct Loaded {
  Document doc;
  bool exists = false;    // the file is there
  bool readable = false;  // and its contents could be read
  bool wide = false;      // in UTF-16
  bool utf8 = false;      // in UTF-8 with a byte order mark
  Document raw;           // a UTF-8 file as it is on disk
};

Loaded LoadFileInfo(const std::string& path) {
  Loaded out;
  out.exists = StatFile(path).has_value();
  auto bytes = ReadWholeFile(path);
  if (!bytes) return out;
  out.readable = true;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  out.wide = IsUtf16(text);
  out.utf8 = IsUtf8(text);
  out.doc = ParseFileBytes(text);
  if (out.utf8) out.raw = Document::Parse(text);
  return out;
}

}  // namespace

Document ParseFileBytes(std::string_view bytes) {
  if (IsUtf16(bytes)) return Document::Parse(Utf16ToAnsi(bytes));
  if (IsUtf8(bytes)) return Document::Parse(Utf8ToAnsi(bytes));
  return Document::Parse(bytes);
}

Document LoadDocument(const std::string& path) { return LoadFileInfo(path).doc; }

std::shared_ptr<const Document> Cache::Load(const std::string& path) {
  auto stamp = StatFile(path);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
  if (it != entries_.end() && it->exists == stamp.has_value() &&
      (!stamp || (it->size == stamp->size && it->time == stamp->time))) {
    return it->doc;
  }
  Entry e;
  e.path = path;
  e.exists = stamp.has_value();
  e.size = stamp ? stamp->size : 0;
  e.time = stamp ? stamp->time : 0;
  e.doc = std::make_shared<const Document>(LoadDocument(path));
  if (it != entries_.end()) {
    *it = std::move(e);
    return it->doc;
  }
  if (entries_.size() >= 16) entries_.erase(entries_.begin());
  entries_.push_back(std::move(e));
  return entries_.back().doc;
}

void Cache::Clear() { entries_.clear(); }

std::string GetString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, std::size_t bufferSize) {
  return ReadString(LoadDocument(path), section, key, def, bufferSize);
}

std::uint32_t GetInt(const std::string& path, std::string_view section, std::string_view key,
                     std::int32_t def) {
  return ReadInt(LoadDocument(path), section, key, def);
}

bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
  Loaded file = LoadFileInfo(path);
  // A file that is there but cannot be read is not replaced by a file with
  // only this value; a UTF-16 file is not rewritten in the ANSI code page
  // (characters outside it would be lost).
  if ((file.exists && !file.readable) || file.wide) return false;
  Document& doc = file.utf8 ? file.raw : file.doc;
  if (file.utf8) {
    // A UTF-8 file stays UTF-8: the ANSI names and value are written in
    // UTF-8, every other line as it was.
    doc.SetValue(AnsiToUtf8(section), AnsiToUtf8(key), AnsiToUtf8(value));
  } else {
    doc.SetValue(section, key, value);
  }
  // The whole new file replaces the old one in one step: a failure leaves
  // the old file as it was.
  return ReplaceFileContents(path, doc.Serialize());
}

}  // namespace qx::profile
