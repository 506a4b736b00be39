#include "qx/platform/muldiv.h"

#include <gtest/gtest.h>

#include <climits>

namespace qx {
namespace {

TEST(MulDiv, Table) {
  struct Row {
    int a, b, c, expected;
  };
  const Row rows[] = {
      // halves go away from zero, whatever carries the sign
      {1, 203, 2, 102},
      {-1, 203, 2, -102},
      {1, -203, 2, -102},
      {-1, -203, 2, 102},
      {1, 203, -2, -102},
      {5, 1, 4, 1},
      {6, 1, 4, 2},
      {-6, 1, 4, -2},
      {7, 1, 4, 2},
      {0, -5, 3, 0},
      {480, 203, 100, 974},
      // the product is formed in 64 bits
      {65536, 65536, 65536, 65536},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX, 2, 2, INT_MAX},
      // zero divisor
      {1, 1, 0, -1},
      {0, 0, 0, -1},
      // results beyond +-(2^31 - 1), -2^31 included
      {INT_MAX, 2, 1, -1},
      {65536, 32768, 1, -1},
      {INT_MIN, 1, 1, -1},
      {-1073741824, 2, 1, -1},
      {INT_MIN, 1, -1, -1},
      {-INT_MAX, 1, 1, -INT_MAX},
      {INT_MIN + 1, 1, 1, INT_MIN + 1},
      // -2^31 operands give exact results (the system's own function gets
      // some of these wrong by negating -2^31)
      {INT_MIN, 1, 2, -1073741824},
      {INT_MIN, 1, -2, 1073741824},
      {INT_MIN, -1, 2, 1073741824},
      {1073741824, 2, INT_MIN, -1},
      {1073741824, -2, INT_MIN, 1},
      {1, 1, INT_MIN, 0},
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX},
      {INT_MAX, INT_MAX, INT_MIN, -2147483646},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.expected) << r.a << " * " << r.b << " / " << r.c;
  }
}

}  // namespace
}  // namespace qx
