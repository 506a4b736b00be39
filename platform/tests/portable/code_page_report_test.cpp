// A code page the portable build cannot convert is said once on standard
// error; its text keeps ASCII and turns everything else into '?'.
#include <gtest/gtest.h>

#include "qx/platform/wide_to_ansi.h"

namespace {

TEST(CodePages, UnknownCodePageIsReportedOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(qx::WideToAnsi(u"ab\u00E9", 4711, 16), "ab?");
  EXPECT_EQ(qx::AnsiToWide("ab\xE9", 4711), u"ab?");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("4711"), std::string::npos) << said;
  EXPECT_NE(said.find("AnsiCodePage"), std::string::npos) << said;
  EXPECT_EQ(said.find("4711"), said.rfind("4711")) << said;
}

}  // namespace
