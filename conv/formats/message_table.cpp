/*
 * Turns the messages of a profile into the fixed-size body of a message download. BuildMessageBody
 * reads the numbered messages in order, runs their texts through PrintCodes and DisplayWords with
 * the caller's coder, and appends the results through BodyBytes. Both conversions stop at the slot
 * count of their block and Block fills the rest with zeros, so the body size does not depend on
 * the texts. The table holds only the shared document and looks the values up again on each call.
 */
#include "message_table.h"

#include "qx/platform/ascii_text.h"
#include "qx/platform/number_scan.h"

namespace qx::conv {
namespace {

// Buffer sizes of the profile reads: numbers 260, texts 1000 characters.
constexpr std::size_t kNumberBuffer = 260;
constexpr std::size_t kTextBuffer = 1000;
// A number of this many characters or more is not read.
constexpr std::size_t kLongestNumber = 258;

// Appends to a vector it does not own, which must outlive it. Words go out low byte first: 0x0102
// becomes 02 01.
class BodyBytes {
 public:
  explicit BodyBytes(std::vector<std::uint8_t>& out) : out_(out) {}
  void Word(std::uint16_t w) {
    out_.push_back(static_cast<std::uint8_t>(w));
    out_.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  // A length word followed by `slots` words: the codes, then zeros.
  void Block(const std::vector<std::uint16_t>& codes, std::size_t slots) {
    // Counts bytes in use, not codes or slots: three codes give 6, followed by 61 zero words in a
    // block of 64. The list must not be longer than `slots`, or the length would cover words that
    // are not written.
    Word(static_cast<std::uint16_t>(2 * codes.size()));
    for (std::size_t i = 0; i < slots; ++i) Word(i < codes.size() ? codes[i] : 0);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

std::vector<std::uint16_t> PrintCodes(const std::string& text, const CCharCoder& coder) {
  std::vector<std::uint16_t> codes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size() && codes.size() < kPrintCodes) {
    std::uint16_t code = 0;
    const int used = coder.PrinterCode(bytes + i, text.size() - i, code);
    codes.push_back(code);
    // A coder that reports no progress still costs one byte, so the loop ends on any input; the
    // code pushed is then whatever the coder left in `code`, 0 if it set nothing.
    i += static_cast<std::size_t>(used > 0 ? used : 1);
  }
  return codes;
}

std::vector<std::uint16_t> DisplayWords(const std::string& text, const CCharCoder& coder) {
  std::vector<std::uint16_t> words;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size() && words.size() < kDisplayWords) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    const int used = coder.DisplayCode(bytes + i, text.size() - i, first, second);
    if (second == CCharCoder::kNoSecondDisplayCode) {
      words.push_back(first);
    } else {
      // With one word left, the first word is written, the second dropped,
      // and the text ends there.
      words.push_back(first);
      // After fourteen words, a pair puts its first word in slot 15 and stops here. A sixteenth
      // word would make the length word 32 while Block writes only 30 bytes.
      if (words.size() == kDisplayWords) break;
      words.push_back(second);
    }
    i += static_cast<std::size_t>(used > 0 ? used : 1);
  }
  return words;
}

}  // namespace

bool IsSupportedPrinterId(std::string_view id) { return qx::text::EqualNoCase(id, "3237"); }

CMessageTable::CMessageTable(Context& ctx, const std::string& path) : doc_(ctx.profiles.Load(path)) {}

// The reads dereference the document without a check, so it must not be null.
CMessageTable::CMessageTable(std::shared_ptr<const profile::Document> doc) : doc_(std::move(doc)) {}

std::string CMessageTable::PrinterId() const {
  return profile::ReadString(*doc_, "Message", "PrinterID", "", kTextBuffer);
}

CMessageTable::Message CMessageTable::ReadMessage(int number) const {
  const std::string section = "MsgData" + std::to_string(number);
  Message m;
  // "Selected" is read as "%d": missing, empty, unparsable or overlong reads 0.
  const std::string selected = profile::ReadString(*doc_, section, "Selected", "", kNumberBuffer);
  if (selected.size() < kLongestNumber) {
    const auto n = ScanDecimal(selected);
    m.selected = n.has_value() && n->value != 0;
  }
  m.print = profile::ReadString(*doc_, section, "PrintMsg", "", kTextBuffer);
  m.display = profile::ReadString(*doc_, section, "DispMsg", "", kTextBuffer);
  return m;
}

std::vector<std::uint8_t> BuildMessageBody(const CMessageTable& table, const CCharCoder& coder) {
  std::vector<std::uint8_t> body;
  // 2 + 10 * (2 + 130 + 32) = 1642 bytes.
  body.reserve(kMessageBodySize);
  BodyBytes out(body);
  out.Word(kMessageCount);
  for (int number = 1; number <= kMessageCount; ++number) {
    const CMessageTable::Message m = table.ReadMessage(number);
    out.Word(m.selected ? 1 : 0);
    out.Block(PrintCodes(m.print, coder), kPrintCodes);
    out.Block(DisplayWords(m.display, coder), kDisplayWords);
  }
  return body;
}

void WriteMessageBody(const CMessageTable& table, CDownloadWriter& writer, const CCharCoder& coder) {
  // Built completely before Begin, so an exception while coding the texts leaves the writer
  // untouched.
  const std::vector<std::uint8_t> body = BuildMessageBody(table, coder);
  writer.Begin();
  writer.WriteBytes(body);
}

}  // namespace qx::conv
