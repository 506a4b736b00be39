// Bounds-checked reading (see cursor.h).
#include "cursor.h"

#include <algorithm>

namespace qx::conv::decode {

// Reads the low byte first, so the bytes 0E F0 give 0xF00E. On failure neither v nor the position
// changes; callers that ignore the result rely on this to keep a field's initial 0.
bool Cursor::Word(std::uint16_t& v) {
  if (Remaining() < 2) return false;
  v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool Cursor::Dword(std::uint32_t& v) {
  std::uint16_t lo = 0, hi = 0;
  // Testing all four bytes first means neither Word call can fail, so a short read never consumes
  // half a value.
  if (Remaining() < 4) return false;
  Word(lo);
  Word(hi);
  v = lo | (static_cast<std::uint32_t>(hi) << 16);
  return true;
}

bool Cursor::Byte(std::uint8_t& v) {
  if (Remaining() < 1) return false;
  v = bytes_[pos_++];
  return true;
}

bool Cursor::PeekByte(std::uint8_t& v) const {
  if (Remaining() < 1) return false;
  v = bytes_[pos_];
  return true;
}

bool Cursor::PeekWord(std::uint16_t& v) const {
  if (Remaining() < 2) return false;
  v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  return true;
}

bool Cursor::Skip(std::size_t n) {
  if (Remaining() < n) return false;
  pos_ += n;
  return true;
}

Bytes Cursor::Take(std::size_t n) {
  // A short rest gives a shorter view, possibly empty, with no failure signalled.
  n = std::min(n, Remaining());
  Bytes part = bytes_.subspan(pos_, n);
  pos_ += n;
  return part;
}

}  // namespace qx::conv::decode
