#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode_objects.h"

namespace qx::conv {
namespace {

using Words = std::vector<std::uint16_t>;

TEST(BarcodeDataTest, EscapesAndByteMap) {
  struct Case {
    std::string text;
    std::uint16_t word;
    std::size_t used;
  } cases[] = {// Escapes, letter case included.
               {"\\\\", 0x195C, 2},
               {"\\,", 0x192C, 2},
               {"\\0", 0x0000, 2},
               {"\\5", 0x0005, 2},
               {"\\9", 0x0009, 2},
               {"\\A", 0x000A, 2},
               {"\\F", 0x000F, 2},
               {"\\G", 0x0010, 2},
               {"\\P", 0x0019, 2},
               {"\\V", 0x001F, 2},
               {"\\W", 0x007F, 2},
               {"\\a", 0x0086, 2},
               {"\\b", 0x0081, 2},
               {"\\c", 0x0080, 2},
               {"\\d", 0x0084, 2},
               // Any other character after a backslash: the byte map of that character.
               {"\\X", 0x0058, 2},
               {"\\e", 0x0065, 2},
               {"\\w", 0x0077, 2},
               {"\\\t", 0x0020, 2},
               {"\\\x7F", 0x0020, 2},
               {std::string("\\\0", 2), 0x0000, 2},
               {"\\\xE9", 0x00E9, 2},
               // A backslash at the very end stands for 0x00.
               {"\\", 0x0000, 1},
               // Byte map.
               {std::string(1, '\0'), 0x0000, 1},
               {"\x01", 0x0020, 1},
               {"\x0C", 0x0020, 1},
               {"\r", 0x000D, 1},
               {"\x0E", 0x0020, 1},
               {"\x1F", 0x0020, 1},
               {" ", 0x0020, 1},
               {"~", 0x007E, 1},
               {"\x7F", 0x0020, 1},
               {"\x80", 0x0080, 1},
               {"\xFF", 0x00FF, 1},
               {",", 0x002C, 1}};
  for (const auto& c : cases) {
    const DataWord w = EncodeDataWord(c.text, 0);
    EXPECT_EQ(w.word, c.word) << c.text;
    EXPECT_EQ(w.used, c.used) << c.text;
  }
}

TEST(BarcodeDataTest, DataWordsWithNumberingField) {
  const CCharCoder single(0, 1252), dual(1, 932);
  struct Case {
    const CCharCoder* coder;
    std::string data;
    Words words;
    std::size_t dataWords;
  } cases[] = {
      {&single, "A\\cB", {0x41, 0x80, 0x42}, 3},
      {&single, "", {}, 0},
      // The field's start words carry the printer code of "1" of the mode.
      {&single,
       "{{Num,1,1,0001,x}}",
       {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16, 0x30, 0x30, 0x30, 0x31, 0xFF12},
       4},
      {&dual,
       "A{{Num,a,b,12,c}}B",
       {0x41, 0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1031, 0xFF16, 0x31, 0x32, 0xFF12, 0x42},
       4},
      // An escape pair in the visible text is one word.
      {&single,
       "{{Num,a,b,1\\,2,c}}",
       {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16, 0x31, 0x192C, 0x32, 0xFF12},
       3},
      // Empty visible text: the start words only.
      {&single, "{{Num,a,b,,c}}X", {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16, 0x58}, 1},
      // Date placeholders are plain characters in barcode data; quoted braces become braces.
      {&single, "{{Date,x}}", {0x7B, 0x7B, 0x44, 0x61, 0x74, 0x65, 0x2C, 0x78, 0x7D, 0x7D}, 10},
      {&single, "'{{'", {0x7B, 0x7B}, 2},
      // Double-byte mode does not join bytes of barcode data.
      {&dual, "\x82\xA0", {0x82, 0xA0}, 2},
  };
  for (const auto& c : cases) {
    const EncodedData e = EncodeBarcodeData(*c.coder, c.data);
    EXPECT_EQ(e.words, c.words) << c.data;
    EXPECT_EQ(e.dataWords, c.dataWords) << c.data;
  }
}

TEST(BarcodeRecordTest, SymbologyTable) {
  struct Case {
    std::int32_t protocol, removeParentheses;
    int code;  // -1: dropped
  } cases[] = {{0x0, 0, 0},   {0x1, 0, 1},  {0x2, 0, 4},  {0x3, 0, 5},   {0x4, 0, 2},  {0x5, 0, 3},
               {0x6, 0, 6},   {0x7, 0, 8},  {0x8, 0, 7},  {0x8, 1, 9},   {0x8, -3, 9}, {0x12, 0, 10},
               {0x18, 0, -1}, {0x9, 0, -1}, {0xA, 0, -1}, {0x13, 0, -1}, {-1, 0, -1},  {0x10012, 0, -1}};
  for (const auto& c : cases) {
    const auto code = SymbologyCode(c.protocol, c.removeParentheses);
    EXPECT_EQ(code ? static_cast<int>(*code) : -1, c.code) << std::hex << c.protocol;
  }
}

TEST(BarcodeRecordTest, AttributeDoubleWord) {
  struct Case {
    BarcodeKeys keys;
    std::uint16_t symbology;
    std::size_t length;
    std::uint32_t expected;
  } cases[] = {
      // Width 12, ratio 2, check digit, model 0, columns 0 (so 4), 12 data words.
      {{.width = 12, .ratio = 2, .checkDigit = 1}, 0, 12, 0x040A1860},
      // Defaults: width code 2, ratio 0, model 0, four columns.
      {{}, 0, 0, 0x04000040},
      {{.width = 16, .ratio = 1, .underChar = 5, .model = 6, .expColumn = 20, .equalLengthBar = -1},
       10,
       64,
       0x9465808A},
      {{.width = 13, .ratio = 3, .model = 7, .expColumn = 21}, 9, 1, 0x04000249},
      {{.model = 1, .expColumn = 2}, 3, 1, 0x02100243},
      // The length keeps 7 bits.
      {{}, 1, 129, 0x04000241},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BarcodeAttributes(c.keys, c.symbology, c.length), c.expected) << std::hex << c.expected;
  }
}

TEST(BarcodeRecordTest, LengthLimits) {
  struct Case {
    std::uint16_t symbology;
    bool checkDigit;
    std::size_t min, max;
  } cases[] = {{0, false, 1, 50}, {0, true, 1, 49}, {1, true, 1, 63}, {1, false, 1, 64},
               {6, false, 3, 64}, {6, true, 3, 63}, {2, true, 1, 64}, {10, true, 1, 64}};
  for (const auto& c : cases) {
    const LengthLimits l = BarcodeLengthLimits(c.symbology, c.checkDigit);
    EXPECT_EQ(l.min, c.min) << c.symbology << " " << c.checkDigit;
    EXPECT_EQ(l.max, c.max) << c.symbology << " " << c.checkDigit;
  }
}

TEST(BarcodeRecordTest, BarHeight) {
  const TemplateRect area{0, 0, 3000, 833};
  struct Case {
    TemplateRect rect;
    std::int32_t rotation, unit;
    std::uint16_t height;
  } cases[] = {
      {{10, 20, 300, 120}, 0, 203, 100},
      {{10, 20, 300, 120}, 180, 203, 100},
      {{10, 20, 300, 120}, 90, 203, 290},
      {{10, 20, 300, 120}, 270, 203, 290},
      // Each end converted separately: 102 - 10 (not MulDiv(90, 203, 200) = 91).
      {{10, 10, 300, 100}, 0, 200, 92},
      // Clipped to the area; outside it the height is 0.
      {{10, 800, 300, 900}, 0, 203, 33},
      {{10, 900, 300, 1000}, 0, 203, 0},
      {{3000, 20, 3100, 120}, 0, 203, 0},
      {{300, 20, 10, 120}, 0, 203, 0},
      // 2000 dots along the feed, turned: at most 1164.
      {{0, 10, 2000, 100}, 90, 203, 1164},
      {{0, 10, 1164, 100}, 270, 203, 1164},
      {{0, 10, 1163, 100}, 270, 203, 1163},
      // A zero unit converts every end to -1.
      {{10, 20, 300, 120}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BarHeight(c.rect, area, c.rotation, c.unit), c.height)
        << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom << " r"
        << c.rotation;
  }
  // The difference is taken as a 16-bit number before it is capped.
  const TemplateRect tall{0, 0, 20, 80000};
  EXPECT_EQ(BarHeight({0, 0, 10, 65636}, tall, 0, 203), 100);
  EXPECT_EQ(BarHeight({0, 0, 10, 70000}, tall, 0, 203), 1164);
}

// Data of `n` digits.
std::string Digits(std::size_t n) { return std::string(n, '7'); }

TEST(BarcodeRecordTest, RecordsAndLengthRange) {
  const CCharCoder coder(0, 0);
  struct Case {
    BarcodeKeys keys;
    std::string data;
    BarcodeStatus status;
    std::size_t dataWords;  // words between the data tag and the end
  } cases[] = {
      {{.protocol = 0, .checkDigit = 1}, Digits(49), BarcodeStatus::kComplete, 49},
      {{.protocol = 0, .checkDigit = 1}, Digits(50), BarcodeStatus::kBadLength, 50},
      {{.protocol = 0}, Digits(50), BarcodeStatus::kComplete, 50},
      {{.protocol = 1}, Digits(64), BarcodeStatus::kComplete, 64},
      {{.protocol = 1, .checkDigit = 1}, Digits(64), BarcodeStatus::kBadLength, 64},
      {{.protocol = 6}, Digits(2), BarcodeStatus::kBadLength, 2},
      {{.protocol = 6}, Digits(3), BarcodeStatus::kComplete, 3},
      {{.protocol = 2}, "", BarcodeStatus::kBadLength, 0},
      // Escape pairs count once; the numbering words count as data words.
      {{.protocol = 0}, "\\\\" + Digits(49), BarcodeStatus::kComplete, 50},
      {{.protocol = 0}, "{{Num,1,1," + Digits(43) + ",x}}", BarcodeStatus::kComplete, 50},
      {{.protocol = 0}, "{{Num,1,1," + Digits(44) + ",x}}", BarcodeStatus::kBadLength, 51},
  };
  for (const auto& c : cases) {
    const BarcodeRecordWords r = MakeBarcodeRecord(coder, c.keys, 77, c.data);
    ASSERT_EQ(r.status, c.status) << c.data;
    const bool complete = c.status == BarcodeStatus::kComplete;
    ASSERT_EQ(r.words.size(), 5 + c.dataWords + (complete ? 1 : 0)) << c.data;
    EXPECT_EQ(r.words[0], kBarcodeStartTag);
    const std::uint32_t attributes = r.words[1] | (static_cast<std::uint32_t>(r.words[2]) << 16);
    const auto symbology = *SymbologyCode(c.keys.protocol, c.keys.removeParentheses);
    EXPECT_EQ(attributes, BarcodeAttributes(c.keys, symbology, complete ? c.dataWords : 0)) << c.data;
    EXPECT_EQ(r.words[3], 77);
    EXPECT_EQ(r.words[4], kBarcodeDataTag);
    if (complete) {
      EXPECT_EQ(r.words.back(), kBarcodeEndTag);
    } else if (c.dataWords > 0) {
      EXPECT_NE(r.words.back(), kBarcodeEndTag);
    }
  }
  EXPECT_EQ(MakeBarcodeRecord(coder, {.protocol = 0x18}, 0, "123").status, BarcodeStatus::kDropped);
  EXPECT_TRUE(MakeBarcodeRecord(coder, {.protocol = 0x18}, 0, "123").words.empty());
}

TEST(BarcodeRecordTest, WholeRecord) {
  const CCharCoder coder(0, 0);
  const BarcodeRecordWords r =
      MakeBarcodeRecord(coder, {.protocol = 0x12, .width = 12, .underChar = 1}, 160, "A\\cB");
  // Symbology 10, width code 3, three data words, under-character flag.
  EXPECT_EQ(r.words, (Words{0xF009, 0x066A, 0x0404, 160, 0xF00B, 0x41, 0x80, 0x42, 0xF00A}));
}

}  // namespace
}  // namespace qx::conv
