#pragma once
// The body of a message table download file: a count word, then per
// message a selection word, a print message (a length in bytes and 64
// words of printer character codes) and a display message (a length and 15
// words of display codes); 164 bytes a message.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cursor.h"

namespace qx::conv::decode {

constexpr std::size_t kMessageBlockBytes = 164;
constexpr std::size_t kPrintMessageWords = 64;
constexpr std::size_t kDisplayMessageWords = 15;

// A message's codes: the announced length in bytes and every word of its
// field (the words after the announced ones should be 0).
struct MessageCodes {
  std::uint16_t length = 0;
  std::vector<std::uint16_t> words;
  std::size_t Used() const { return length / 2; }
};

struct MessageBlock {
  std::uint16_t selected = 0;
  MessageCodes print, display;
};

struct MessageBody {
  bool noCount = false;  // too short for the count word
  std::uint16_t count = 0;
  std::vector<MessageBlock> messages;  // the whole blocks, at most `count`
  bool cutOff = false;                 // block messages.size() + 1 does not fit
  std::size_t cutOffBytes = 0;         // the bytes that were left for it
  std::size_t trailing = 0;            // bytes after the last block
};

MessageBody DecodeMessageBody(Bytes body);

}  // namespace qx::conv::decode
