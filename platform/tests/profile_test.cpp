#include "qx/platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qx/testing/source_dir.h"
#include "qx/testing/temp_folder.h"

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
        ReadCase{"[S]\nC='abc\"\n", "S", "C", 260, "'abc\""}, ReadCase{"[S]\nQ=\"\n", "S", "Q", 260, "\""},
        ReadCase{"[S]\r\n  G  = x = y  \r\n", "S", "g", 260, "x = y"},
        ReadCase{"[S]\n;I=1\n", "S", ";I", 260, "1"},
        ReadCase{"[S]\nnoequals\n", "S", "noequals", 260, "dflt"},
        ReadCase{"[S]\nK=1\nK=2\n[S]\nL=3\n", "S", "K", 260, "1"},
        ReadCase{"[S]\nK=1\n[s]\nL=3\n", "S", "L", 260, "dflt"}, ReadCase{"[S]\nE=\n", "S", "E", 260, ""},
        ReadCase{"[S]\nV=abcdef\n", "S", "V", 4, "abc"},
        ReadCase{"\xEF\xBB\xBF[S]\nV=1\n", "S", "V", 260, "1"}, ReadCase{"", "S", "V", 260, "dflt"},
        // Lines end at CR, LF or CR LF.
        ReadCase{"[S]\rA=1\rB=2\r", "S", "B", 260, "2"},
        ReadCase{"[S]\r\nA=1\nB=2\rC=3\r\n", "S", "C", 260, "3"},
        ReadCase{"[S]\r\nA=1\nB=2\rC=3\r\n", "S", "B", 260, "2"},
        // Keys before the first header belong to the head section, named "".
        ReadCase{"A=1\n[S]\nC=3\n", "", "A", 260, "1"}, ReadCase{"A=1\n[S]\nC=3\n", " ", "a", 260, "1"},
        ReadCase{"\xEF\xBB\xBF"
                 "A=0\r\n[S]\r\nA=1\r\n",
                 "", "A", 260, "0"},
        ReadCase{"[]\nD=4\n", "", "D", 260, "dflt"},
        // Blanks inside the brackets do not count; the last ']' closes.
        ReadCase{"[ Section ]\nA=1\n", "section", "A", 260, "1"},
        ReadCase{"[X] trailing\nE=5\n", "X", "E", 260, "5"}, ReadCase{"[Y\nF=6\n", "Y", "F", 260, "dflt"},
        // A line without '=' is a key without a value: it hides later ones.
        ReadCase{"[S]\nnoequals\nnoequals=5\n", "S", "noequals", 260, "dflt"},
        ReadCase{"[S]\n=6\n", "S", "", 260, "6"},
        // Quote removal at the buffer's edge: the closing quote goes only when
        // the rest fits, and then takes the last character copied with it.
        ReadCase{"[S]\nV=\"abcdef\"\n", "S", "V", 7, "abcde"},
        ReadCase{"[S]\nV=\"abcdef\"\n", "S", "V", 6, "abcde"},
        ReadCase{"[S]\nV=\"abcdef\"\n", "S", "V", 8, "abcdef"},
        ReadCase{"[S]\nV=\"abcdef\"\n", "S", "V", 1, ""}, ReadCase{"[S]\nV=''\n", "S", "V", 260, ""},
        ReadCase{"[S]\nV='x'y'\n", "S", "V", 260, "x'y"},
        // Only the blanks of the C locale, and ^Z, are trimmed.
        ReadCase{"[S]\nA=\xA0x\xA0\nB=\x1Ay\x1A\n", "S", "A", 260, "\xA0x\xA0"},
        ReadCase{"[S]\nA=\xA0x\xA0\nB=\x1Ay\x1A\n", "S", "B", 260, "y"}));

// The default is trimmed of trailing spaces and then copied like a value:
// a quoted default loses its quotes.
TEST(ProfileRead, DefaultsFollowValueRules) {
  auto doc = Document::Parse("[S]\nA=1\n");
  EXPECT_EQ(ReadString(doc, "S", "Z", "dflt  ", 260), "dflt");
  EXPECT_EQ(ReadString(doc, "S", "Z", " d ", 260), " d");
  EXPECT_EQ(ReadString(doc, "S", "Z", "'q'", 260), "q");
  EXPECT_EQ(ReadString(doc, "S", "Z", "'q'", 3), "q");
  EXPECT_EQ(ReadString(doc, "S", "Z", "'q'", 2), "");
  EXPECT_EQ(GetString(QX_SOURCE_DIR "/no/such/file.ini", "S", "A", "\"x\"", 260), "x");
}

// Names and values end at a NUL byte.
TEST(ProfileRead, NulEndsValue) {
  constexpr char kText[] = "[S]\nA=x\0y\nB\0q=2\n";
  auto doc = Document::Parse(std::string_view(kText, sizeof kText - 1));
  EXPECT_EQ(ReadString(doc, "S", "A", "dflt", 260), "x");
  EXPECT_EQ(ReadString(doc, "S", "B", "dflt", 260), "2");
}

TEST(ProfileRead, Integers) {
  auto doc = Document::Parse(
      "[N]\nA=12\nB= -5 \nC=0x1F\nD=abc\nE=\nF=12abc\nH='12'\nI=\"0x10\"\nJ=4294967296\nN=0o17\nO=0b101\n"
      "V=0X1f\nY='\x01 9'\nU=" +
      std::string(40, '1') + "\n");
  struct Case {
    const char* key;
    std::uint32_t expected;
  };
  const Case cases[] = {{"A", 12},
                        {"B", 0xFFFFFFFBu},
                        {"C", 31},
                        {"D", 0},
                        {"E", 77},
                        {"F", 12},
                        {"H", 12},
                        {"I", 16},
                        {"J", 0},
                        {"N", 15},
                        {"O", 5},
                        {"V", 0},
                        {"Y", 9},
                        {"Z", 77},
                        // read through a 30-character buffer: 29 ones, wrapped to 32 bits
                        {"U", 0x671C71C7u}};
  for (const auto& c : cases) EXPECT_EQ(ReadInt(doc, "N", c.key, 77), c.expected) << c.key;
}

TEST(ProfileNames, ListedAsTheSystemDoes) {
  auto doc =
      Document::Parse("top=0\n[S]\nnoequals\nK=1\n;I=1\n#H=2\n[T]\nX=9\n[s]\nL=4\n[ Pad ]\nP=1\n[]\nQ=1\n");
  // Every named section, duplicates included; empty names are not listed.
  EXPECT_EQ(doc.SectionNames(), (std::vector<std::string>{"S", "T", "s", "Pad"}));
  // Keys with a value of the first section of the name; ';' names are not
  // listed; the name asked for is compared as given.
  EXPECT_EQ(doc.KeyNames("s"), (std::vector<std::string>{"K", "#H"}));
  EXPECT_EQ(doc.KeyNames(""), (std::vector<std::string>{"top"}));
  EXPECT_TRUE(doc.KeyNames(" S").empty());
}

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

// Files on disk: UTF-16 files are read in the ANSI code page (1252 here: the
// portable default, and the code page the Windows suites run with), and a
// write never replaces a file it could not read back faithfully.
class ProfileFile : public ::testing::Test {
 protected:
  std::string Write(const char* name, const std::string& bytes) { return folder_.Write(name, bytes); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  test::TempFolder folder_;
};

TEST_F(ProfileFile, Utf16IsReadInTheAnsiCodePage) {
  const std::string le("\xFF\xFE[\0S\0]\0\r\0\n\0A\0=\0\xE9\0\xAC\x20\r\0\n\0", 24);
  const std::string be("\xFE\xFF\0[\0S\0]\0\r\0\n\0A\0=\0\xE9\x20\xAC\0\r\0\n", 24);
  for (const auto& bytes : {le, be}) {
    std::string path = Write("wide.ini", bytes);
    EXPECT_EQ(GetString(path, "S", "A", "", 260), "\xE9\x80");
    auto doc = LoadDocument(path);
    EXPECT_EQ(ReadString(doc, "s", "a", "", 260), "\xE9\x80");
    EXPECT_EQ(ParseFileBytes(bytes).Serialize(), doc.Serialize());
    // Not rewritten in the ANSI code page.
    EXPECT_FALSE(WriteString(path, "S", "A", "x"));
    EXPECT_EQ(Read(path), bytes);
  }
}

TEST_F(ProfileFile, Utf8WithByteOrderMarkIsReadInTheAnsiCodePage) {
  // U+00E9 and U+20AC are in code page 1252, U+3042 is not.
  const std::string bytes = "\xEF\xBB\xBF[S\xC3\xA9]\r\nA=caf\xC3\xA9 \xE2\x82\xAC\r\nB=\xE3\x81\x82\r\n";
  std::string path = Write("utf8.ini", bytes);
  EXPECT_EQ(GetString(path, "S\xE9", "A", "", 260), "caf\xE9 \x80");
  EXPECT_EQ(GetString(path, "S\xE9", "B", "", 260), "?");
  EXPECT_EQ(ParseFileBytes(bytes).Serialize(), LoadDocument(path).Serialize());
  // A write keeps the file in UTF-8: names and value are converted, the
  // other lines stay as they were.
  EXPECT_TRUE(WriteString(path, "S\xE9", "C", "\xE0\x80"));
  EXPECT_EQ(Read(path), bytes + "C=\xC3\xA0\xE2\x82\xAC\r\n");
  EXPECT_EQ(GetString(path, "s\xE9", "c", "", 260), "\xE0\x80");
}

TEST_F(ProfileFile, WriteKeepsOtherLinesOnDisk) {
  std::string path = Write("plain.ini", "; keep\n[S]\nA=1\n");
  EXPECT_TRUE(WriteString(path, "s", "B", "2"));
  EXPECT_EQ(Read(path), "; keep\n[S]\nA=1\nB=2\n");
  std::string fresh = folder_.File("new.ini");
  EXPECT_TRUE(WriteString(fresh, "S", "A", "1"));
  EXPECT_EQ(GetString(fresh, "S", "A", "", 260), "1");
}

}  // namespace
}  // namespace qx::profile
