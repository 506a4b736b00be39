// Decoder of message bodies (type 2304): ten blocks of a selection word, a
// print message of printer character codes and a display message of
// display codes.
#include "inspect.h"
#include "printer_text.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

constexpr std::size_t kBlockBytes = 164;
constexpr std::size_t kPrintWords = 64;
constexpr std::size_t kDisplayWords = 15;

// Display codes below 0x7F other than the few special ones read as ASCII.
std::string DisplayName(std::uint16_t code) {
  if (code >= 0x20 && code < 0x7F && code != 0x5C) return std::string(1, static_cast<char>(code));
  std::string s = "<";
  s += Hex(code, 2).substr(2);
  s += '>';
  return s;
}

// `words` codes of which the length word announces `length` bytes; words
// after the announced ones must be 0.
void Codes(Cursor& c, std::size_t words, std::uint16_t length, bool print, std::ostream& out) {
  std::string text;
  std::vector<std::uint16_t> codes;
  std::size_t strayAfter = 0;
  const std::size_t used = length / 2;
  for (std::size_t i = 0; i < words; ++i) {
    std::uint16_t w = 0;
    c.Word(w);
    if (i < used) {
      text += print ? CharName(w) : DisplayName(w);
      codes.push_back(w);
    } else if (w != 0) {
      ++strayAfter;
    }
  }
  out << "\"" << text << "\" (" << used << (print ? " codes" : " words")
      << DecodedNote(print ? DecodePrinterCodes(codes) : DecodeDisplayCodes(codes), codes, !print) << ")";
  if (length % 2 != 0 || used > words) out << " (length " << length << " does not fit " << words << " words)";
  if (strayAfter > 0) out << " (" << strayAfter << " nonzero words after the text)";
}

}  // namespace

void InspectMessageBody(Bytes body, std::ostream& out) {
  out << "message body\n";
  Cursor c(body);
  std::uint16_t count = 0;
  if (!c.Word(count)) {
    out << "  (no message count: " << body.size() << " bytes)\n";
    return;
  }
  out << "  " << count << " messages";
  if (count != 10) out << " (the writer always writes 10)";
  if (body.size() != 1642) out << " (body is " << body.size() << " bytes, not 1642)";
  out << "\n";
  for (std::size_t k = 0; k < count; ++k) {
    if (c.Remaining() < kBlockBytes) {
      out << "  message " << k + 1 << ": (cut off, " << c.Remaining() << " bytes left)\n";
      return;
    }
    std::uint16_t selected = 0, printLength = 0, displayLength = 0;
    c.Word(selected);
    c.Word(printLength);
    out << "  message " << k + 1 << ": ";
    if (selected <= 1) {
      out << (selected == 1 ? "selected" : "not selected") << "\n";
    } else {
      out << "selected word " << selected << "\n";
    }
    out << "    print   ";
    Codes(c, kPrintWords, printLength, true, out);
    out << "\n";
    c.Word(displayLength);
    out << "    display ";
    Codes(c, kDisplayWords, displayLength, false, out);
    out << "\n";
  }
  if (c.Remaining() == 1)
    out << "  pad byte\n";
  else if (c.Remaining() > 1)
    out << "  " << c.Remaining() << " bytes after the messages\n";
}

}  // namespace qx::conv::inspect
