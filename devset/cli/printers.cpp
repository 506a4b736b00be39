/*
 * Turns printer names, read from a list file or handed in by a caller, into a checked set and then
 * into one output file name per printer. Names are held as UTF-16 and keep their given order; the
 * sets beside the vectors only detect repeats. Parsing keeps repeated names, and CheckPrinterSet
 * is what refuses them. A function that refuses returns nullopt and fills `error`; on success it
 * leaves `error` untouched.
 */
#include "cli/printers.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "qx/platform/ascii_text.h"
#include "qx/platform/file_replace.h"
#include "qx/platform/utf8.h"

namespace qx::devset::cli {
namespace {

// Inclusive limit: a list of exactly 1048576 bytes is still accepted.
constexpr std::size_t kMaxListBytes = 1u << 20;

// CR counts as blank so that the lines of a CR LF file lose it in Trim; LF is absent because
// ParsePrinterList splits on it first.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string Trim(std::u16string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return std::u16string(text.substr(b, e - b));
}

}  // namespace

std::optional<std::vector<std::u16string>> ReadPrinterList(const std::u16string& path,
                                                           std::u16string& error) {
  std::FILE* f = OpenRegularFile(path);
  if (f == nullptr) {
    error = u"the printer list " + path + u" cannot be read";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[4096];
  bool tooLarge = false;
  bool failed = false;
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, n);
    // Checked after each block, so an oversized file costs at most the limit plus one buffer of
    // memory.
    if (bytes.size() > kMaxListBytes) {
      tooLarge = true;
      break;
    }
    // A short read means end of file or an error, and only ferror tells which; it has to be asked
    // before the stream is closed.
    if (n < sizeof buffer) {
      failed = std::ferror(f) != 0;
      break;
    }
  }
  (void)std::fclose(f);  // read only
  if (tooLarge || failed) {
    error = u"the printer list " + path + (tooLarge ? u" is larger than 1 MiB" : u" cannot be read");
    return std::nullopt;
  }
  return ParsePrinterList(bytes);
}

std::vector<std::u16string> ParsePrinterList(std::string_view bytes) {
  // Left in place, the mark would become part of the first name, since Trim does not count it as a
  // blank.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<std::u16string> names;
  std::size_t start = 0;
  // With "a\nb" the lines start at 0 and 2, then start becomes 4, past the size of 3, and the loop
  // ends. Text ending in LF gives one last empty line, which is skipped.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    auto line = Trim(Utf8ToUtf16(bytes.substr(start, end - start)));
    if (!line.empty()) names.push_back(line);
    start = end + 1;
  }
  return names;
}

std::optional<std::vector<std::u16string>> CheckPrinterSet(std::vector<std::u16string> names,
                                                           std::u16string& error) {
  if (names.empty()) {
    error = u"no printer was named";
    return std::nullopt;
  }
  std::set<std::u16string> seen;
  for (const auto& n : names) {
    if (n.empty()) {
      error = u"an empty printer name was given";
      return std::nullopt;
    }
    // The comparison is exact, so "Lab" and "lab" both pass here; OutputFiles refuses them if
    // their files would differ only in case.
    if (!seen.insert(n).second) {
      error = u"the printer " + n + u" is named more than once";
      return std::nullopt;
    }
  }
  return names;
}

bool IsSafeFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  if (name.back() == u' ' || name.back() == u'.') return false;
  // Device names of Windows stay devices whatever extension follows them.
  auto stem = qx::text::Lower(name.substr(0, name.find(u'.')));
  while (!stem.empty() && stem.back() == u' ') stem.pop_back();
  static const std::u16string_view kDevices[] = {u"con", u"prn", u"aux", u"nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return false;
  // Exactly four characters with a digit from 1 to 9, so "com1" is refused while "com0" and
  // "com10" pass.
  if (stem.size() == 4 && (stem.compare(0, 3, u"com") == 0 || stem.compare(0, 3, u"lpt") == 0) &&
      stem[3] >= u'1' && stem[3] <= u'9') {
    return false;
  }
  return true;
}

bool IsFilePattern(std::u16string_view pattern) { return pattern.find(u"%p") != std::u16string_view::npos; }

std::u16string ExpandFilePattern(std::u16string_view pattern, std::u16string_view printer) {
  if (!IsFilePattern(pattern)) return std::u16string(pattern);
  std::u16string out;
  // One pass from left to right: "%p-100%%.dat" with "Lab" gives "Lab-100%.dat". The inserted name
  // is not scanned again, so a percent sign inside it stays as it is.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'p') {
      out += printer;
      ++i;
    } else if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'%') {
      out += u'%';
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::optional<std::vector<std::u16string>> OutputFiles(const std::u16string& pattern,
                                                       const std::vector<std::u16string>& printers,
                                                       std::u16string& error) {
  const bool isPattern = IsFilePattern(pattern);
  if (printers.size() > 1 && !isPattern) {
    error = u"with more than one printer, FILE must hold %p (the printer's name), as in settings-%p.dat";
    return std::nullopt;
  }
  std::vector<std::u16string> files;
  std::set<std::u16string> seen;
  for (const auto& p : printers) {
    // Without %p the name never reaches the file name, so a single printer may then have any name.
    if (isPattern && !IsSafeFileName(p)) {
      error = u"the printer name " + p + u" cannot be part of a file name";
      return std::nullopt;
    }
    files.push_back(ExpandFilePattern(pattern, p));
    // Only the key is lowercased; the returned file keeps its letter case.
    if (!seen.insert(qx::text::Lower(files.back())).second) {
      error = u"two printers would write the same file " + files.back();
      return std::nullopt;
    }
  }
  return files;
}

}  // namespace qx::devset::cli
