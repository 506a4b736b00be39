// Large blocks from mmap(2); on Linux aligned to a large page and marked
// with madvise(MADV_HUGEPAGE), which the kernel may follow or ignore.
// Sanitizer builds take them from the heap instead, where every access is
// checked against the block's bounds.
#include "qx/platform/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QX_LARGE_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_LARGE_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace qx {

LargeBlock::LargeBlock(std::size_t size) : size_(size) {
  if (size == 0) return;
#if defined(QX_LARGE_BLOCKS_FROM_HEAP)
  base_ = ::operator new(size);
  data_ = static_cast<std::uint8_t*>(base_);
  reserved_ = size;
#else
  // Room to start on a large-page boundary.
  reserved_ = size + kSize;
  void* base = ::mmap(nullptr, reserved_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  base_ = base;
  void* start = base;
  std::size_t room = reserved_;
  data_ = static_cast<std::uint8_t*>(std::align(kSize, size, start, room));
#if defined(MADV_HUGEPAGE)
  (void)::madvise(data_, size, MADV_HUGEPAGE);  // a request only
#endif
#endif
}

void LargeBlock::Release() {
#if defined(QX_LARGE_BLOCKS_FROM_HEAP)
  ::operator delete(base_);
#else
  if (base_ != nullptr) (void)::munmap(base_, reserved_);
#endif
  base_ = nullptr;
  data_ = nullptr;
  size_ = reserved_ = 0;
}

}  // namespace qx
