#include "numbering.h"

#include <algorithm>

namespace qx::conv {
namespace {

constexpr std::string_view kNumOpen = "{{Num,";

// One left-to-right pass replacing every non-overlapping `from` by `to`.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::size_t pos = s.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  std::size_t done = 0;
  while (pos != std::string::npos) {
    out.append(s, done, pos - done);
    out.append(to);
    done = pos + from.size();
    pos = s.find(from, done);
  }
  out.append(s, done, std::string::npos);
  s.swap(out);
}

// Appends text[from, to) (empty when from >= to or past the end) and turns the
// quoted braces of the whole output into braces, closing ones first.
void AppendAndUnquote(std::string& output, std::string_view text, std::size_t from, std::size_t to) {
  to = std::min(to, text.size());
  if (from < to) output.append(text.substr(from, to - from));
  ReplaceAll(output, "'}}'", "}}");
  ReplaceAll(output, "'{{'", "{{");
}

}  // namespace

std::size_t FindSeparator(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    const char ch = text[i];
    if (ch == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
      i += 2;
    } else if (ch == ',') {
      return i;
    } else {
      ++i;
    }
  }
  return text.size();
}

std::optional<std::size_t> FindClosing(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const std::size_t pos = text.find("}}", from);
    if (pos == std::string_view::npos) return std::nullopt;
    const bool quotedBefore = pos > 0 && text[pos - 1] == '\'';
    const bool quotedAfter = pos + 2 < text.size() && text[pos + 2] == '\'';
    if (!(quotedBefore && quotedAfter)) return pos;
    from = pos + 2;
  }
  return std::nullopt;
}

bool IsDateTimePlaceholderAt(std::string_view text, std::size_t i) {
  if (i >= text.size() || text.size() - i < 7) return false;
  const std::string_view head = text.substr(i, 7);
  if (head != "{{Date," && head != "{{Time,") return false;
  return FindClosing(text, i).has_value();
}

NumberingPassResult RunNumberingPass(std::string_view text) {
  NumberingPassResult result;
  std::size_t c = 0;
  while (c < text.size()) {
    const std::size_t b = text.find(kNumOpen, c);
    if (b == std::string_view::npos) break;
    AppendAndUnquote(result.Output, text, c, b);
    if (!result.FieldStart) result.FieldStart = result.Output.size();

    // P1 and P2 are skipped; P3, up to the next separator, is the visible text.
    // A placeholder with too few separators leaves c past the end of the text,
    // and the visible text and the rest are then empty.
    const std::size_t e = FindSeparator(text, b);
    const std::size_t f = FindSeparator(text, e + 1);
    const std::size_t g = FindSeparator(text, f + 1);
    c = g + 1;
    const std::size_t h = FindSeparator(text, c);
    AppendAndUnquote(result.Output, text, c, h);
    if (!result.FieldEnd) result.FieldEnd = result.Output.size();

    // Without closing braces the rest of the string is taken from the visible
    // text on, so the visible text appears twice.
    const std::optional<std::size_t> r = FindClosing(text, h + 1);
    if (!r) break;
    c = *r + 2;
  }
  AppendAndUnquote(result.Output, text, c, text.size());
  return result;
}

std::array<std::uint16_t, 6> NumberingStartWords(const CCharCoder& coder) {
  const unsigned char one = '1';
  std::uint16_t oneCode = 0;
  coder.PrinterCode(&one, 1, oneCode);
  return {0xFF11, 0x06F1, 0x1000, 0xFF15, oneCode, 0xFF16};
}

}  // namespace qx::conv
