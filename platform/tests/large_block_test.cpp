/*
 * Checks that blocks of four sizes, from one byte to beyond three times kSize, keep size and
 * contents through moves.
 */
#include "qx/platform/large_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace qx {
namespace {

TEST(LargeBlock, KeepsItsBytesWhenMoved) {
  std::vector<LargeBlock> blocks;
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{65536}, LargeBlock::kSize, 3 * LargeBlock::kSize + 5}) {
    LargeBlock block(size);
    ASSERT_NE(block.Data(), nullptr);
    ASSERT_EQ(block.Size(), size);
    // The fill byte depends on the size, so mixed-up blocks would show: 65536 % 251 is 25, while
    // size 1 gives 1.
    std::memset(block.Data(), static_cast<int>(size % 251), size);
    blocks.push_back(std::move(block));  // the vector moves them again as it grows
  }
  for (const LargeBlock& block : blocks) {
    const auto value = static_cast<std::uint8_t>(block.Size() % 251);
    EXPECT_EQ(block.Data()[0], value);
    EXPECT_EQ(block.Data()[block.Size() - 1], value);
  }
  LargeBlock empty(0);
  EXPECT_EQ(empty.Data(), nullptr);
  // Move assignment onto a block that already owns memory.
  blocks.front() = std::move(blocks.back());
  EXPECT_EQ(blocks.front().Size(), 3 * LargeBlock::kSize + 5);
}

}  // namespace
}  // namespace qx
