#pragma once
// Memory for large, short-lived blocks (a few MiB each) taken straight from
// the system and given back when the block goes. Where the system offers
// large pages on request they are asked for: filling such a block then
// costs one page fault per large page instead of one per 4 KiB page.
#include <cstddef>
#include <cstdint>

namespace qx {

class LargeBlock {
 public:
  // The size blocks are best made in: a whole number of large pages.
  static constexpr std::size_t kSize = std::size_t{1} << 21;

  // `size` bytes, uninitialised; throws std::bad_alloc when there is no
  // memory.
  explicit LargeBlock(std::size_t size);
  ~LargeBlock();
  LargeBlock(LargeBlock&& other) noexcept;
  LargeBlock& operator=(LargeBlock&& other) noexcept;
  LargeBlock(const LargeBlock&) = delete;
  LargeBlock& operator=(const LargeBlock&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void Release();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* base_ = nullptr;  // what the system handed out
  std::size_t reserved_ = 0;
};

}  // namespace qx
