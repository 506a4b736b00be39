// Message bodies (see message_body.h).
#include "message_body.h"

namespace qx::conv::decode {
namespace {

MessageCodes ReadCodes(Cursor& c, std::size_t words, std::uint16_t length) {
  MessageCodes m;
  m.length = length;
  m.words.resize(words);
  for (auto& w : m.words) c.Word(w);
  return m;
}

}  // namespace

MessageBody DecodeMessageBody(Bytes body) {
  MessageBody m;
  Cursor c(body);
  if (!c.Word(m.count)) {
    m.noCount = true;
    return m;
  }
  for (std::size_t k = 0; k < m.count; ++k) {
    // A block takes 2 + 2 + 128 + 2 + 30 = 164 bytes, so once this test passes the Word calls
    // below cannot run out and their results need no check. A count of 3 with 400 bytes left gives
    // two blocks and cutOffBytes 72.
    if (c.Remaining() < kMessageBlockBytes) {
      m.cutOff = true;
      m.cutOffBytes = c.Remaining();
      return m;
    }
    MessageBlock& b = m.messages.emplace_back();
    std::uint16_t length = 0;
    c.Word(b.selected);
    c.Word(length);
    b.print = ReadCodes(c, kPrintMessageWords, length);
    c.Word(length);
    b.display = ReadCodes(c, kDisplayMessageWords, length);
  }
  m.trailing = c.Remaining();
  return m;
}

}  // namespace qx::conv::decode
