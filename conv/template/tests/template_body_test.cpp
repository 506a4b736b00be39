/*
 * Checks the whole template conversion, from .ltx text to the written binary file. The fixture
 * writes the text into a temporary directory, runs ConvertTemplate and hands back the file's
 * bytes, which SplitTemplate cuts into sections for comparison word by word. The cases check the
 * numbers that tie those sections together: the object count in the layout, the 36-word index
 * entry of a written object, and the size limit of the object section. Error codes are read from
 * the shared context after the conversion.
 */
#include "template_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "drivers.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::Ltx;
using testing::ReadBytes;
using testing::TempDir;

// A paper record of id 1 with a printable band of 640 dots.
void AddPaper(Context& ctx, std::uint16_t id = 1, std::uint16_t band = 640, std::uint16_t mm = 0,
              std::uint16_t marginLength = 0) {
  // The record starts at byte 1 of the buffer, which is why 1 is added to the field offsets.
  // Two-byte fields go low byte first: a band of 640 (0x0280) becomes 0x80, 0x02.
  std::vector<std::uint8_t> r(127, 0);
  r[1 + 2] = static_cast<std::uint8_t>(mm);
  r[1 + 7] = static_cast<std::uint8_t>(band);
  r[1 + 8] = static_cast<std::uint8_t>(band >> 8);
  r[1 + 9] = static_cast<std::uint8_t>(marginLength);
  r[1 + 10] = static_cast<std::uint8_t>(marginLength >> 8);
  r[1 + 20] = static_cast<std::uint8_t>(id);
  r[1 + 50] = 0x5A;
  ctx.paperTable.Merge(r, 1);
}

// Each test gets its own context and directory, so error codes and paper records do not carry over
// between tests; within one test they do.
class TemplateBodyTest : public ::testing::Test {
 protected:
  // Converts `ltx`; checks the result unless `expectOk` is empty.
  std::vector<std::uint8_t> Convert(const std::string& ltx, std::optional<bool> expectOk = true) {
    const std::string path = dir_.Write("t.ltx", ltx);
    out_ = dir_.File("t.xb3");
    // A file left by an earlier call in the same test would otherwise pass for the output of a
    // conversion that wrote nothing.
    std::filesystem::remove(out_);
    const bool ok = ConvertTemplate(ctx_, path, out_);
    if (expectOk) {
      EXPECT_EQ(ok, *expectOk) << "last error " << ctx_.lastError;
    }
    return ReadBytes(out_);
  }
  Context ctx_;
  TempDir dir_;
  std::string out_;
};

TEST_F(TemplateBodyTest, OneTextLayoutAndIndexEntry) {
  AddPaper(ctx_);
  auto f = Convert(Ltx("PaperID=1\r\nSize=400,0\r\nTextNum=1\r\nTitle=Shelf\r\n",
                       "[Text1]\r\nRect=10,20,110,60\r\nFont=Helsinki,0,0,0,0,0,20,0\r\nText=AB\r\n"
                       "ObjectName=Field12\r\nAlignment=1\r\nVerticalAlignment=1\r\n"));
  auto s = testing::SplitTemplate(f);
  // Control record, font record, two characters, no separator.
  EXPECT_EQ(s.objects.size(), 5u + 7u + 2u);
  EXPECT_EQ(testing::Dword(f, 128 + 8), 0u);  // no image section
  EXPECT_TRUE(s.images.empty());
  ASSERT_EQ(s.layout.size(), 6u + 36u);
  // The layout opens with six words, of which word 3 is the number of objects; one entry of 36
  // words follows for the single text.
  EXPECT_EQ(std::vector<std::uint16_t>(s.layout.begin(), s.layout.begin() + 6),
            (std::vector<std::uint16_t>{1, 87, 0, 1, 0, 0}));
  const std::vector<std::uint16_t> entry(s.layout.begin() + 6, s.layout.end());
  EXPECT_EQ(entry[0], 0);    // PosX: 10 dots do not exceed the 24-dot margin
  // From Rect=10,20,110,60: the height is 60 - 20, the gap 521 - 60 and the width 110 - 10.
  EXPECT_EQ(entry[1], 40);   // height
  EXPECT_EQ(entry[2], 461);  // gap to the bottom of the printable area (521)
  EXPECT_EQ(entry[3], 100);  // width
  const std::vector<std::uint16_t> name(entry.begin() + 4, entry.begin() + 24);
  std::vector<std::uint16_t> expectedName = {0x46, 0x69, 0x65, 0x6C, 0x64, 0x31, 0x32};
  expectedName.resize(20, 0x20);
  EXPECT_EQ(name, expectedName);
  EXPECT_EQ(entry[24], 0xFFFF);  // no database
  EXPECT_EQ(entry[25], 0x0900);  // anchor of alignment 1 / vertical 1
  EXPECT_EQ(entry[26] | entry[27], 0);
  EXPECT_EQ(entry[28], 1);  // sort rank
  EXPECT_EQ(entry[29], 0);  // no numbering
  EXPECT_EQ(s.title.size(), 5u);
  EXPECT_EQ(s.title[0], 0x53);
  EXPECT_EQ(s.paper[50], 0x5A);
  EXPECT_EQ(f.size() % 2, 0u);
  // Offset 16 holds the number of bytes that follow the first 128.
  EXPECT_EQ(testing::Dword(f, 16), f.size() - 128);
}

TEST_F(TemplateBodyTest, SeparatorsBetweenGroupsOnly) {
  // The image names no bitmap: the conversion reports code 2 but the
  // sections are all written.
  auto f = Convert(Ltx("TextNum=2\r\nImageNum=1\r\n", "[Text1]\r\nText=A\r\n[Text2]\r\nText=B\r\n"), false);
  EXPECT_EQ(ctx_.lastError, kBitmapUnreadable);
  auto s = testing::SplitTemplate(f);
  const std::vector<std::uint16_t> image = {0xF021, 1,    0, 0, 0xF022, 0xF010, 0,
                                            0,      0x11, 0, 0, 0xF011, 0xF025};
  // A text here takes 5 control words, 7 font words and 1 character, so 13; the separators
  // therefore sit at 13 and 27, and none follows the image.
  ASSERT_EQ(s.objects.size(), 13u + 1 + 13u + 1 + image.size());
  EXPECT_EQ(s.objects[13], 0xF00F);
  EXPECT_EQ(s.objects[27], 0xF00F);
  EXPECT_EQ(std::vector<std::uint16_t>(s.objects.end() - static_cast<std::ptrdiff_t>(image.size()),
                                       s.objects.end()),
            image);
  EXPECT_EQ(s.layout[3], 3);
  // The image's index entry has an empty name and the image anchor.
  const std::size_t imageEntry = 6 + 2 * 36;
  EXPECT_EQ(s.layout[imageEntry + 4], 0);
  EXPECT_EQ(s.layout[imageEntry + 5], 0x20);
}

TEST_F(TemplateBodyTest, TitleLengths) {
  // Titles stop at 15 words, so the 20 letters lose their last five. Dots count like other
  // characters.
  struct Case {
    std::string title;
    std::size_t words;
  } cases[] = {{"", 0}, {"ABCDEFGHIJKLMNOPQRST", 15}, {"no.dots.here", 12}};
  for (const auto& c : cases) {
    auto s = testing::SplitTemplate(Convert(Ltx("TextNum=1\r\nTitle=" + c.title + "\r\n")));
    EXPECT_EQ(s.title.size(), c.words) << c.title;
  }
  // In the double-byte mode a voiced kana needs two words; at the limit the
  // title ends instead of writing half of it.
  ctx_.charMode = 1;
  // 14 words are used, so the two of the kana would make 16 against the limit of 15.
  std::string title(14, 'A');
  title += "\x83\x4B";
  auto s = testing::SplitTemplate(Convert(Ltx("TextNum=1\r\nTitle=" + title + "\r\n")));
  EXPECT_EQ(s.title.size(), 14u);
}

TEST_F(TemplateBodyTest, SortKeysAndRanks) {
  // The key comes from the digits that end the first 19 characters, at most the last four of them.
  // So X12345 gives 2345, a 7 in position 20 is not seen, and of a 99 in positions 19 and 20 the
  // first 9 remains. Without such digits the key is 0xFFFF.
  struct Case {
    const char* name;
    std::uint16_t key;
  } cases[] = {{"Field0012", 12},
               {"X12345", 2345},
               {"Name", 0xFFFF},
               {"", 0xFFFF},
               {"ABCDEFGHIJKLMNOPQRS7", 0xFFFF},
               {"ABCDEFGHIJKLMNOPQ77x", 77},
               {"ABCDEFGHIJKLMNOPQR99", 9}};
  for (const auto& c : cases) EXPECT_EQ(SortKey(c.name), c.key) << c.name;

  auto s = testing::SplitTemplate(Convert(Ltx(
      "TextNum=4\r\n",
      "[Text1]\r\nObjectName=b7\r\n[Text2]\r\nObjectName=a3\r\n[Text3]\r\nObjectName=c7\r\n[Text4]\r\n")));
  // The keys are 7, 3, 7 and 0xFFFF. The lowest key ranks first, the two sevens keep their
  // template order and the unnamed text comes last.
  const std::uint16_t expected[] = {2, 1, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.layout[6 + 36 * i + 28], expected[i]) << i;
}

TEST_F(TemplateBodyTest, RefusedTemplatesWriteNothing) {
  // 03237 is refused although it equals 3237 as a number, so the printer ID has to match as text.
  struct Case {
    std::string ltx;
    std::int32_t error;
  } cases[] = {{"[Template]\r\nPrinterID=3237\r\nTextNum=0\r\n", kGeneralFailure},
               {"", kGeneralFailure},
               {"[Template]\r\nPrinterID=3238\r\nTextNum=1\r\n", kWrongPrinter},
               {"[Template]\r\nPrinterID=03237\r\nImageNum=1\r\n", kWrongPrinter}};
  for (const auto& c : cases) {
    Convert(c.ltx, false);
    EXPECT_EQ(ctx_.lastError, c.error);
    EXPECT_FALSE(testing::Exists(out_));
  }
}

TEST_F(TemplateBodyTest, ObjectsBeyondTheSectionLimitAreLeftOut) {
  std::string objects;
  // A group is 5 + 7 + 1023 words, or 2072 bytes with its separator, so about 109 groups fill the
  // 225998 bytes and the 150 texts cannot all fit.
  const std::string text(1023, 'W');
  for (int i = 1; i <= 150; ++i) objects += "[Text" + std::to_string(i) + "]\r\nText=" + text + "\r\n";
  auto f = Convert(Ltx("TextNum=150\r\nBarcodeNum=2\r\n", objects));
  auto s = testing::SplitTemplate(f);
  std::size_t groups = 1;
  for (auto w : s.objects) groups += w == 0xF00F;
  EXPECT_LT(groups, 150u);
  // The limit is tested before a write, so the section may end a little past it; the bound allows
  // 2060 bytes for that.
  EXPECT_LT(s.objects.size() * 2, 225998u + 12 + 2048);
  EXPECT_NE(s.objects.back(), 0xF00F);
  EXPECT_EQ(s.layout[3], groups);  // only the objects written are announced
  EXPECT_EQ(s.layout.size(), 6 + 36 * groups);
}

TEST_F(TemplateBodyTest, MoreThanAThousandObjectsFailWithCode8ButWriteEverything) {
  // Texts without content take 12 words and a separator, about 26 KB for 1001 of them, so the
  // section limit plays no part here.
  auto f = Convert(Ltx("TextNum=1001\r\n"), false);
  EXPECT_EQ(ctx_.lastError, kTooManyObjects);
  auto s = testing::SplitTemplate(f);
  EXPECT_EQ(s.layout[3], 1001);
  EXPECT_EQ(s.layout[6 + 36 * 1000 + 28], 0);  // no sort rank past 1000
  EXPECT_EQ(testing::Word(f, 6), 256);         // header completed
}

TEST_F(TemplateBodyTest, HostileValuesConvertWithoutFault) {
  const char* cases[] = {
      "Unit=0\r\nTextNum=2\r\n",
      "Unit=-2147483648\r\nSize=-2147483648,2147483647\r\nTextNum=1\r\nOrientation=1\r\n",
      "TextNum=3\r\nImageNum=2\r\n",
  };
  for (const char* keys : cases) {
    // The rectangles use the ends of the 32-bit range: for Image2, right minus left is
    // -4294967295, which does not fit 32 bits. The text is a single backslash, an escape with
    // nothing after it.
    const std::string ltx = "[Template]\r\nPrinterID=3237\r\n" + std::string(keys) +
                            "[Text1]\r\nRect=-2147483648,2147483647,-2147483648,2147483647\r\nFont=," +
                            std::string(100000, '9') +
                            "\r\nText=\\\r\n[Image2]\r\nRect=2147483647,0,-2147483648,0\r\n";
    Convert(ltx, std::nullopt);
    EXPECT_TRUE(testing::Exists(out_)) << keys;
  }
}

TEST_F(TemplateBodyTest, BadTemplatesConvertOrFailWithTheirCode) {
  std::string big = Ltx("TextNum=3\r\n");
  while (big.size() < 10u << 20)
    big += "[Filler" + std::to_string(big.size()) + "]\r\nKey=" + std::string(200, 'v') + "\r\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
  // Counts are taken as 16-bit values, so -1 becomes 65535 and ends in the same error as a real
  // 65535; a count without digits fails with that code too.
  struct Case {
    std::string name, ltx;
    std::optional<std::int32_t> error;  // empty: converts
  } cases[] = {
      {"empty", "", kGeneralFailure},
      {"binary", binary, kGeneralFailure},
      {"10 MB", big, std::nullopt},
      {"65535 texts without sections", Ltx("TextNum=65535\r\n"), kTooManyObjects},
      {"negative count", Ltx("TextNum=-1\r\n"), kTooManyObjects},
      {"unparsable count", Ltx("TextNum=many\r\n"), kTooManyObjects},
      {"huge key",
       Ltx("TextNum=1\r\n" + std::string(100000, 'K') + "=1\r\n",
           "[Text1]\r\nText=" + std::string(100000, 'T') + "\r\n"),
       std::nullopt},
      {"unit 0",
       "[Template]\r\nPrinterID=3237\r\nUnit=0\r\nTextNum=1\r\n[Text1]\r\nRect=1,2,3,4\r\nFont=Helsinki,0,0,"
       "0,0,0,40,0\r\nLineInterval=100\r\n",
       std::nullopt},
  };
  for (const auto& c : cases) {
    Convert(c.ltx, std::nullopt);
    EXPECT_EQ(ctx_.lastError, c.error.value_or(kNoError)) << c.name;
    // Too many objects is an error that still leaves a file; in this table only the general
    // failure leaves none.
    EXPECT_EQ(testing::Exists(out_), c.error != kGeneralFailure) << c.name;
  }
}

}  // namespace
}  // namespace qx::conv
