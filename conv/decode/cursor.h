#pragma once
// Bounds-checked little-endian reading of file bytes: every decoder reads
// through it, so no count or length of a file is trusted.
#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::conv::decode {

using Bytes = std::span<const std::uint8_t>;

class Cursor {
 public:
  explicit Cursor(Bytes bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
  bool Word(std::uint16_t& v);
  bool Dword(std::uint32_t& v);
  bool Byte(std::uint8_t& v);
  bool PeekByte(std::uint8_t& v) const;
  bool PeekWord(std::uint16_t& v) const;
  bool Skip(std::size_t n);
  Bytes Take(std::size_t n);

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

}  // namespace qx::conv::decode
