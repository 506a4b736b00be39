// Large blocks from VirtualAlloc: committed pages, zero until written.
// Large pages need a privilege ordinary users lack, so plain pages are used.
#include "qx/platform/large_block.h"

#include <windows.h>

#include <new>

namespace qx {

LargeBlock::LargeBlock(std::size_t size) : size_(size) {
  if (size == 0) return;
  base_ = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (base_ == nullptr) throw std::bad_alloc();
  reserved_ = size;
  data_ = static_cast<std::uint8_t*>(base_);
}

void LargeBlock::Release() {
  if (base_ != nullptr) (void)::VirtualFree(base_, 0, MEM_RELEASE);
  base_ = nullptr;
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace qx
