// A code page the portable build cannot convert is noted once for the
// program (the library prints nothing); its text keeps ASCII and turns
// everything else into '?'.
#include <gtest/gtest.h>

#include "qx/platform/system_notes.h"
#include "qx/platform/wide_to_ansi.h"

namespace {

TEST(CodePages, UnknownCodePageIsNotedOnceAndNotPrinted) {
  qx::TakeSystemNotes();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(qx::WideToAnsi(u"ab\u00E9", 4711, 16), "ab?");
  EXPECT_EQ(qx::AnsiToWide("ab\xE9", 4711), u"ab?");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const auto notes = qx::TakeSystemNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("4711"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("AnsiCodePage"), std::string::npos) << notes[0];
  EXPECT_EQ(qx::WideToAnsi(u"x", 4711, 16), "x");
  EXPECT_TRUE(qx::TakeSystemNotes().empty());
}

}  // namespace
