/*
 * Checks that a named mutex reports an earlier holder of its name, and that the name is free again
 * once the last holder is gone.
 */
#include "qx/platform/named_mutex.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(NamedMutex, SecondCopySeesTheFirstUntilItEnds) {
  const std::u16string name = u"mutex_QX platform test/" + std::u16string(1, u'a');
  auto first = CreateNamedMutex(name);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->AlreadyExisted());
  {
    auto second = CreateNamedMutex(name);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->AlreadyExisted());
  }
  auto other = CreateNamedMutex(u"mutex_QX platform test other");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->AlreadyExisted());
  // The second copy has already ended, so this drops the last holder.
  first.reset();
  auto again = CreateNamedMutex(name);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->AlreadyExisted());
}

}  // namespace
}  // namespace qx
