// Inspector of message bodies (type 2304): ten blocks of a selection word,
// a print message of printer character codes and a display message of
// display codes, as decode::DecodeMessageBody reads them.
#include "inspect.h"
#include "message_body.h"
#include "printer_text.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

// Display codes below 0x7F other than the few special ones read as ASCII.
std::string DisplayName(std::uint16_t code) {
  if (code >= 0x20 && code < 0x7F && code != 0x5C) return std::string(1, static_cast<char>(code));
  std::string s = "<";
  s += Hex(code, 2).substr(2);
  s += '>';
  return s;
}

// A message's codes, of which the length word announces `length` bytes;
// words after the announced ones must be 0.
void Codes(const MessageCodes& m, bool print, std::ostream& out) {
  std::string text;
  std::vector<std::uint16_t> codes;
  std::size_t strayAfter = 0;
  const std::size_t used = m.Used(), words = m.words.size();
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint16_t w = m.words[i];
    if (i < used) {
      text += print ? CharName(w) : DisplayName(w);
      codes.push_back(w);
    } else if (w != 0) {
      ++strayAfter;
    }
  }
  out << "\"" << text << "\" (" << used << (print ? " codes" : " words")
      << DecodedNote(print ? DecodePrinterCodes(codes) : DecodeDisplayCodes(codes), codes, !print) << ")";
  if (m.length % 2 != 0 || used > words)
    out << " (length " << m.length << " does not fit " << words << " words)";
  if (strayAfter > 0) out << " (" << strayAfter << " nonzero words after the text)";
}

}  // namespace

void InspectMessageBody(Bytes body, std::ostream& out) {
  out << "message body\n";
  const MessageBody m = DecodeMessageBody(body);
  if (m.noCount) {
    out << "  (no message count: " << body.size() << " bytes)\n";
    return;
  }
  out << "  " << m.count << " messages";
  if (m.count != 10) out << " (the writer always writes 10)";
  if (body.size() != 1642) out << " (body is " << body.size() << " bytes, not 1642)";
  out << "\n";
  for (std::size_t k = 0; k < m.messages.size(); ++k) {
    const MessageBlock& b = m.messages[k];
    out << "  message " << k + 1 << ": ";
    if (b.selected <= 1) {
      out << (b.selected == 1 ? "selected" : "not selected") << "\n";
    } else {
      out << "selected word " << b.selected << "\n";
    }
    out << "    print   ";
    Codes(b.print, true, out);
    out << "\n";
    out << "    display ";
    Codes(b.display, false, out);
    out << "\n";
  }
  if (m.cutOff) {
    out << "  message " << m.messages.size() + 1 << ": (cut off, " << m.cutOffBytes << " bytes left)\n";
    return;
  }
  if (m.trailing == 1)
    out << "  pad byte\n";
  else if (m.trailing > 1)
    out << "  " << m.trailing << " bytes after the messages\n";
}

}  // namespace qx::conv::inspect
