// What every system shares of LargeBlock: moving and freeing.
#include "qx/platform/large_block.h"

#include <utility>

namespace qx {

// Passes ownership of a block between objects by taking all four fields and leaving null and zero
// behind, so the source no longer refers to it.
LargeBlock::~LargeBlock() { Release(); }

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      base_(std::exchange(other.base_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
  if (this != &other) {
    // Must come first: the next lines overwrite the only record of the old block.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    base_ = std::exchange(other.base_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
  }
  return *this;
}

}  // namespace qx
