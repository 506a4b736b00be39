#include "qx/platform/profile.h"

#include <gtest/gtest.h>

namespace qx::profile {
namespace {

struct ReadCase {
  const char* file;
  const char* section;
  const char* key;
  std::size_t buffer;
  const char* expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, MatchesPlatformRules) {
  const auto& c = GetParam();
  auto doc = Document::Parse(c.file);
  EXPECT_EQ(ReadString(doc, c.section, c.key, "dflt", c.buffer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"[S]\nA='abc'\nB=\"abc\"\n", "S", "A", 260, "abc"},
        ReadCase{"[S]\nA='abc'\nB=\"abc\"\n", "s", "b", 260, "abc"},
        ReadCase{"[S]\nC='abc\"\n", "S", "C", 260, "'abc\""},
        ReadCase{"[S]\nQ=\"\n", "S", "Q", 260, "\""},
        ReadCase{"[S]\r\n  G  = x = y  \r\n", "S", "g", 260, "x = y"},
        ReadCase{"[S]\n;I=1\n", "S", ";I", 260, "1"},
        ReadCase{"[S]\nnoequals\n", "S", "noequals", 260, "dflt"},
        ReadCase{"[S]\nK=1\nK=2\n[S]\nL=3\n", "S", "K", 260, "1"},
        ReadCase{"[S]\nK=1\n[s]\nL=3\n", "S", "L", 260, "dflt"},
        ReadCase{"[S]\nE=\n", "S", "E", 260, ""},
        ReadCase{"[S]\nV=abcdef\n", "S", "V", 4, "abc"},
        ReadCase{"\xEF\xBB\xBF[S]\nV=1\n", "S", "V", 260, "1"},
        ReadCase{"", "S", "V", 260, "dflt"}));

TEST(ProfileEdit, KeepsOtherLines) {
  auto doc = Document::Parse("; note\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  doc.SetValue("a", "z", "3");
  doc.SetValue("B", "Y", "4");
  doc.SetValue("C", "w", "5");
  EXPECT_EQ(doc.Serialize(), "; note\r\n[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\nY=4\r\n\r\n[C]\r\nw=5\r\n");
  doc.DeleteSection("b");
  doc.DeleteKey("A", "X");
  EXPECT_EQ(doc.Serialize(), "; note\r\n[A]\r\nz=3\r\n\r\n[C]\r\nw=5\r\n");
}

}  // namespace
}  // namespace qx::profile
