/*
 * Checks the words that a text object puts into the object section of a converted template. The
 * cases convert a one-text template through the full ConvertTemplate path and compare the section:
 * a 5-word control record, a 7-word font record, then the content. The content tests skip those
 * first 12 words and look at characters, line breaks and numbering markers alone.
 */
#include <gtest/gtest.h>

#include "drivers.h"
#include "qx/testing/conv_util.h"
#include "records.h"

namespace qx::conv {
namespace {

using testing::Ltx;
using testing::TempDir;

// The words of A and B in the default character mode: the character code in the low byte with 0x14
// above it.
constexpr std::uint16_t kA = 0x1441, kB = 0x1442;

// Conversions within a test overwrite the same two files and share the context, so a changed mode
// or code page stays in force until it is set again.
class TextObjectTest : public ::testing::Test {
 protected:
  // Converts a template with one text and returns the object section.
  std::vector<std::uint16_t> Objects(const std::string& textSection, const std::string& templateKeys = "") {
    const std::string ltx =
        dir_.Write("t.ltx", Ltx("TextNum=1\r\n" + templateKeys, "[Text1]\r\n" + textSection));
    const std::string out = dir_.File("t.xb3");
    EXPECT_TRUE(ConvertTemplate(ctx_, ltx, out)) << ctx_.lastError;
    return testing::SplitTemplate(testing::ReadBytes(out)).objects;
  }
  // The content words after the control and font records.
  std::vector<std::uint16_t> Content(const std::string& text) {
    auto words = Objects("Font=Helsinki,0,0,0,0,0,20,0\r\nText=" + text + "\r\n");
    // Skips 5 control and 7 font words. The fixed Font key makes the font record known, which
    // matters where a line break repeats it.
    return std::vector<std::uint16_t>(words.begin() + 12, words.end());
  }
  Context ctx_;
  TempDir dir_;
};

TEST_F(TextObjectTest, ControlRecordCodes) {
  // The bits from 3 up depend on the rotation and on the first number of the font: 90 degrees
  // gives 2 there, or 3 with that number set. Spacing is the interval as a percentage of the font
  // size, rounded down and capped at 255, so 50 percent of 41 gives 20. An interval of 150 gives
  // 0, not 60.
  struct Case {
    const char* keys;
    std::uint16_t attribute, spacing;
  } cases[] = {
      {"TextControl2=5\r\n", 0x0001, 0},
      {"TextControl2=1\r\n", 0x0000, 0},
      {"TextControl2=2\r\nRotate=180\r\n", 0x0003 | (3 << 3), 0},
      {"Rotate=90\r\n", 0x0010, 0},
      {"Rotate=90\r\nFont=X,1\r\n", 3 << 3, 0},
      {"Rotate=45\r\n", 0, 0},
      {"LineInterval=150\r\nFont=X,0,0,0,0,0,40,0\r\n", 0, 0},
      {"LineInterval=100\r\nFont=X,0,0,0,0,0,40,0\r\n", 0, 40},
      {"LineInterval=100\r\nFont=X,0,0,0,0,0,300,0\r\n", 0, 255},
      {"LineInterval=50\r\nFont=X,0,0,0,0,0,41,0\r\n", 0, 20},
  };
  for (const auto& c : cases) {
    auto w = Objects(c.keys);
    ASSERT_GE(w.size(), 5u);
    EXPECT_EQ(w[0], 0xF021);
    EXPECT_EQ(w[1], c.attribute) << c.keys;
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], c.spacing) << c.keys;
    EXPECT_EQ(w[4], 0xF022);
  }
  // Landscape turns "Rotate" 90 into 0.
  auto w = Objects("Rotate=90\r\n", "Orientation=1\r\nSize=400,0\r\n");
  EXPECT_EQ(w[1], 0x0000);
}

TEST_F(TextObjectTest, FontRecordAttributes) {
  // The attributes are one 32-bit value stored low word first. For alignment 2, 2 << 15 is
  // 0x10000, so the low word stays 0x11 and the high word is 1. An unknown face gets code 7, as
  // Helsinki does.
  struct Case {
    const char* keys;
    std::uint16_t code;
    std::uint32_t attributes;
  } cases[] = {
      {"Font=Helsinki,0,0,0,0,0,40,0\r\n", 7, 0x11},
      {"Font=Letter Gothic,0,1,0,0,0,40,0\r\n", 3, 0x11 | (1 << 8)},
      {"Font=Helsinki,0,1,0,0,0,40,1\r\n", 7, 0x11 | (3 << 8)},
      {"Font=Helsinki,0,0,0,0,0,40,2\r\n", 7, 0x11 | (4 << 8)},
      {"Font=Helsinki,0,0,0,0,0,40,4\r\n", 7, 0x11 | (2 << 8)},
      {"Font=Helsinki,1,0,1,0,0,40,0\r\n", 7, 0x11 | (3 << 13)},
      {"Font=NoSuchFace,0,0,0,0,0,40,0\r\nAlignment=2\r\n", 7, 0x11 | (2u << 15)},
      {"Font=Helsinki,0,0,0,0,0,40,0\r\nAlignment=1\r\n", 7, 0x11 | (1u << 15)},
  };
  for (const auto& c : cases) {
    auto w = Objects(c.keys);
    ASSERT_GE(w.size(), 12u);
    const std::vector<std::uint16_t> font(w.begin() + 5, w.begin() + 12);
    EXPECT_EQ(font, (std::vector<std::uint16_t>{0xF010, 40, c.code, static_cast<std::uint16_t>(c.attributes),
                                                static_cast<std::uint16_t>(c.attributes >> 16), 40, 0xF011}))
        << c.keys;
  }
}

TEST_F(TextObjectTest, ContentEscapesLineBreaksAndPlaceholders) {
  const std::vector<std::uint16_t> font = {0xF010, 20, 7, 0x11, 0, 20, 0xF011};
  // A line break is its tag followed by the font record once more.
  std::vector<std::uint16_t> breakWords = {0xF00E};
  breakWords.insert(breakWords.end(), font.begin(), font.end());
  const std::vector<std::uint16_t> start = {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16};

  std::vector<std::uint16_t> aBreakB = {kA};
  aBreakB.insert(aBreakB.end(), breakWords.begin(), breakWords.end());
  aBreakB.push_back(kB);
  EXPECT_EQ(Content("A\\nB"), aBreakB);
  EXPECT_EQ(Content("A\\,"), (std::vector<std::uint16_t>{kA, 0x142C}));
  EXPECT_EQ(Content("A\\\\"), (std::vector<std::uint16_t>{kA, 0x145C}));
  // An unknown escape disappears together with its letter.
  EXPECT_EQ(Content("\\xA"), (std::vector<std::uint16_t>{kA}));
  // The date placeholder turns into one space and ends the text, so the B after it is dropped.
  EXPECT_EQ(Content("ABA{{Date,%Y/%m/%d}}B"), (std::vector<std::uint16_t>{kA, kB, kA, 0x1420}));
  EXPECT_EQ(Content("A{{date,x}}"), Content("A{{date,x}}"));
  EXPECT_TRUE(Content("").empty());
  EXPECT_EQ(Content("A\tB"), (std::vector<std::uint16_t>{kA, 0x1B7F, kB}));

  std::vector<std::uint16_t> numbered = start;
  for (std::uint16_t c : {0x1430, 0x1430, 0x1430, 0x1431}) numbered.push_back(c);
  numbered.push_back(0xFF12);
  EXPECT_EQ(Content("{{Num,1,1,0001,x}}"), numbered);

  std::vector<std::uint16_t> inner = {kA};
  inner.insert(inner.end(), start.begin(), start.end());
  inner.push_back(0x1431);
  inner.push_back(0xFF12);  // a line break inside the field ends the text
  EXPECT_EQ(Content("A{{Num,a,b,1\\n2,c}}B"), inner);

  std::vector<std::uint16_t> middle = {kA};
  middle.insert(middle.end(), start.begin(), start.end());
  for (std::uint16_t c : {0x1431, 0x1432}) middle.push_back(c);
  middle.push_back(0xFF12);
  middle.push_back(kB);
  EXPECT_EQ(Content("A{{Num,a,b,12,c}}B"), middle);
}

TEST_F(TextObjectTest, DoubleByteModeAndCodePages) {
  ctx_.charMode = 1;
  // The literal is split because the A would otherwise be read as another digit of the hex escape.
  // The lone backslash at the end produces no word.
  EXPECT_EQ(Content("\x82\xA0"
                    "A\\"),
            (std::vector<std::uint16_t>{0x2422, 0x1041}));
  ctx_.charMode = 0;
  ctx_.codePage = 1252;
  // The same byte gives a different word under 1252 than under 1250.
  EXPECT_EQ(Content("\xE9"), (std::vector<std::uint16_t>{0x1B29}));
  ctx_.codePage = 1250;
  EXPECT_EQ(Content("\xE9"), (std::vector<std::uint16_t>{0x1829}));
}

}  // namespace
}  // namespace qx::conv
