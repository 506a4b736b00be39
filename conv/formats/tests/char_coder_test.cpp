/*
 * Checks the conversion of text bytes into printer codes and display codes, and the Shift-JIS
 * mapping beneath it. PrinterCode and DisplayCode each handle one character at the given position
 * and return the number of bytes it used, by which a caller moves on; 0 means no text was left.
 * Most tests are tables of input and expected output, completed by loops over whole byte ranges
 * that check what must hold for every input. Mode 1 alone knows double-byte characters; characters
 * without a code give 0x1B7F for the printer and 0xFE for the display.
 */
#include "char_coder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "sjis.h"

namespace qx::conv {
namespace {

// The pointer refers to the string's own buffer, so it is valid only as long as the string is.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct PrinterCase {
  int mode;
  std::uint16_t codePage;
  // The case with a zero trail byte passes its length explicitly; built from the bare literal, the
  // string would end before that byte and test a lone lead byte instead.
  std::string text;
  std::uint16_t code;
  int used;
};

TEST(CharCoderTest, PrinterCodes) {
  // The high byte selects a plane, the low byte a place from 0x20 to 0x7F in it. In mode 0 a plane
  // takes 96 bytes: with code page 1252, 0x80 to 0xDF fill plane 0x1A, and 0xE9 becomes 0x1B20 + 9
  // = 0x1B29. In mode 1 the switch comes one byte earlier: 0xDE is 0x117E, but 0xDF already starts
  // the next plane at 0x1220.
  const PrinterCase cases[] = {
      // Single-byte modes: planes by code page, mode 2 as mode 0.
      {0, 1252, "\xE9", 0x1B29, 1},
      {2, 1252, "\xE9", 0x1B29, 1},
      {0, 1250, "\xE9", 0x1829, 1},
      {0, 1251, "\xE9", 0x1629, 1},
      {0, 0, "\xE9", 0x1629, 1},  // before any code page was stored
      {0, 1252, "\x80", 0x1A20, 1},
      {0, 1252, "\xDF", 0x1A7F, 1},
      {0, 1252, "\xE0", 0x1B20, 1},
      {0, 1250, "\x80", 0x1720, 1},
      {0, 1250, "\xFF", 0x183F, 1},
      {0, 0, "\xDF", 0x157F, 1},
      {0, 0, "\xE0", 0x1620, 1},
      {0, 1252, " ", 0x1420, 1},
      {0, 1252, "\x5C", 0x145C, 1},
      {0, 1252, "\x7F", 0x147F, 1},
      {0, 1252, "\x82\xA0", 0x1A22, 1},  // no double-byte characters in mode 0
      {0, 1252, "\x1F", 0x1B7F, 1},
      {0, 1252, "\t", 0x1B7F, 1},
      {2, 1252, "\t", 0x1B7F, 1},
      {1, 932, "\t", 0x1B7F, 1},
      // Mode 1 single bytes.
      {1, 932, "\x5C", 0x105C, 1},
      {1, 932, "\x7F", 0x107F, 1},
      {1, 932, "\x80", 0x1120, 1},
      {1, 932, "\xA0", 0x1140, 1},
      {1, 932, "\xA1", 0x1141, 1},
      {1, 932, "\xDE", 0x117E, 1},
      {1, 932, "\xDF", 0x1220, 1},
      {1, 932, "\xFD", 0x123E, 1},
      {1, 932, "\xFF", 0x1240, 1},
      // Mode 1 pairs, whatever the system code page.
      {1, 932, "\x82\xA0", 0x2422, 2},
      {1, 932, "\x83\x4B", 0x252C, 2},
      {1, 1252, "\x88\x9F", 0x3021, 2},
      {1, 932, std::string("\x81\x40", 2), 0x2121, 2},
      // Pairs without a JIS X 0208 code still use two bytes.
      {1, 932, "\xF0\x40", 0x1B7F, 2},
      {1, 932, "\x81\x7F", 0x1B7F, 2},
      {1, 932, "\x81\x20", 0x1B7F, 2},
      {1, 932, std::string("\x81\x00", 2), 0x1B7F, 2},
      // A lead byte at the end of the text reads no further and stops there.
      {1, 932, "\x82", 0x1B7F, 1},
  };
  for (const PrinterCase& c : cases) {
    // The cast through unsigned char keeps bytes from 0x80 on from being printed as negative
    // numbers, which would show as ffffffe9.
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cp " << c.codePage << " byte 0x" << std::hex
                                    << int(static_cast<unsigned char>(c.text[0])));
    const CCharCoder coder(c.mode, c.codePage);
    // No case expects 0, so a result that was never written is noticed.
    std::uint16_t code = 0;
    EXPECT_EQ(coder.PrinterCode(Bytes(c.text), c.text.size(), code), c.used);
    EXPECT_EQ(code, c.code);
  }
}

TEST(CharCoderTest, ReadsOnlyWithinRemaining) {
  // The byte after the lead byte lies beyond `remaining`: it must not be used.
  const std::string text = "\x82\xA0";
  const CCharCoder coder(1, 932);
  std::uint16_t code = 0, first = 0, second = 0;
  // The trail byte does exist in the string; reading it would give 0x2422 and 2 bytes used.
  EXPECT_EQ(coder.PrinterCode(Bytes(text), 1, code), 1);
  EXPECT_EQ(code, 0x1B7F);
  EXPECT_EQ(coder.DisplayCode(Bytes(text), 1, first, second), 1);
  EXPECT_EQ(first, 0xFE);
  EXPECT_EQ(coder.PrinterCode(Bytes(text), 0, code), 0);
  EXPECT_EQ(coder.DisplayCode(Bytes(text), 0, first, second), 0);
  EXPECT_EQ(CCharCoder(0, 1252).DisplayCode(Bytes(text), 0, first, second), 0);
}

// A display character takes up to two codes: second is 0x20 unless a kana needs a separate voiced
// mark 0xDE or semi-voiced mark 0xDF. Both are 16 bits wide because some codes lie above 0xFF.
struct DisplayCase {
  int mode;
  std::string text;
  std::uint16_t first;
  std::uint16_t second;
  int used;
};

TEST(CharCoderTest, DisplayCodes) {
  // The mode matters even for plain bytes: 0x5C gives 0x10 in mode 0 but stays 0x5C in mode 1. For
  // kana, 0x83 0x4B is JIS 0x252C, position 0x0B in its row, and is shown as 0xB6 followed by
  // 0xDE.
  const DisplayCase cases[] = {
      // Single-byte modes: table S.
      {0, "\xE9", 0x84, 0x20, 1},
      {2, "\xE9", 0x84, 0x20, 1},
      {0, "\x5C", 0x10, 0x20, 1},
      {0, "\x22", 0x02, 0x20, 1},
      {0, "A", 0x41, 0x20, 1},
      {0, "\x7E", 0x11, 0x20, 1},
      {0, "\x7F", 0xFE, 0x20, 1},
      {0, "\t", 0xFE, 0x20, 1},
      {0, "\xB7", 0xA5, 0x20, 1},
      {0, "\xD7", 0x138, 0x20, 1},
      {0, "\xFF", 0x13A, 0x20, 1},
      {0, "\x82\xA0", 0x109, 0x20, 1},
      // Mode 1, single bytes.
      {1, "\x5C", 0x5C, 0x20, 1},
      {1, "\x22", 0x02, 0x20, 1},
      {1, "\x7E", 0x11, 0x20, 1},
      {1, "\x7F", 0xFE, 0x20, 1},
      {1, "\t", 0xFE, 0x20, 1},
      {1, "\xA0", 0x20, 0x20, 1},
      {1, "\xA1", 0xA1, 0x20, 1},
      {1, "\xA2", 0xFE, 0x20, 1},
      {1, "\xA5", 0x113, 0x20, 1},
      {1, "\xA6", 0xA6, 0x20, 1},
      {1, "\xDE", 0xDE, 0x20, 1},
      {1, "\xDF", 0xDF, 0x20, 1},
      {1, "\xFF", 0xFE, 0x20, 1},
      // Mode 1, double-byte: kana.
      {1, "\x82\xA0", 0xB1, 0x20, 2},  // hiragana a
      {1, "\x83\x4B", 0xB6, 0xDE, 2},  // ga
      {1, "\x83\x4F", 0xB8, 0xDE, 2},  // gu, position 0x0F
      {1, "\x82\xAE", 0xB8, 0xDE, 2},  // hiragana gu
      {1, "\x83\x70", 0xCA, 0xDF, 2},  // pa
      {1, "\x83\x62", 0xAF, 0x20, 2},  // small tsu
      {1, "\x83\x92", 0xA6, 0x20, 2},  // wo
      {1, "\x83\x93", 0xDD, 0x20, 2},  // n
      {1, "\x83\x94", 0xB3, 0xDE, 2},  // vu
      {1, "\x83\x8E", 0xFE, 0x20, 2},  // small wa
      {1, "\x83\x96", 0xFE, 0x20, 2},  // small ke
      // Mode 1, double-byte: symbols, letters, kanji.
      {1, std::string("\x81\x40", 2), 0x20, 0x20, 2},  // ideographic space
      {1, "\x81\x41", 0xA4, 0x20, 2},
      {1, "\x81\x5B", 0xB0, 0x20, 2},
      {1, "\x81\x5F", 0x10, 0x20, 2},
      {1, "\x81\x9F", 0xFE, 0x20, 2},
      {1, "\x81\xA1", 0xFF, 0x20, 2},
      {1, "\x81\xF1", 0x10B, 0x20, 2},  // 0x2273
      {1, "\x82\x4F", 0x30, 0x20, 2},   // full-width 0
      {1, "\x82\x60", 0x41, 0x20, 2},   // full-width A
      {1, "\x82\x81", 0x61, 0x20, 2},   // full-width a
      {1, "\x82\x40", 0xFE, 0x20, 2},   // 0x2321, no glyph
      {1, "\x94\x4E", 0xA0, 0x20, 2},   // year
      {1, "\x8C\x8E", 0xA2, 0x20, 2},   // month
      {1, "\x93\xFA", 0xA3, 0x20, 2},   // day
      {1, "\x88\x9F", 0xFE, 0x20, 2},   // other kanji
      {1, "\xF0\x40", 0xFE, 0x20, 2},   // user-defined area
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " text 0x" << std::hex
                                    << int(static_cast<unsigned char>(c.text[0])));
    // The code page is 1252 throughout, which shows that mode 1 decodes its pairs without 932.
    const CCharCoder coder(c.mode, 1252);
    std::uint16_t first = 0, second = 0;
    EXPECT_EQ(coder.DisplayCode(Bytes(c.text), c.text.size(), first, second), c.used);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

// Display pair of the kana at position `pos` of JIS row `row` (mode 1).
std::pair<std::uint16_t, std::uint16_t> KanaDisplay(int row, int pos) {
  const int cell = 0x21 + pos;
  // JIS to Shift-JIS, for building the input.
  const unsigned char lead = static_cast<unsigned char>(((row + 1) >> 1) + 0x70);
  // The inverse of SjisToJis. In odd rows, cells from 0x60 on add one more to step over 0x7F: cell
  // 0x5F gives 0x7E, cell 0x60 gives 0x80.
  const unsigned char trail =
      static_cast<unsigned char>(row & 1 ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E);
  const unsigned char bytes[2] = {lead, trail};
  std::uint16_t first = 0, second = 0;
  EXPECT_EQ(CCharCoder(1, 932).DisplayCode(bytes, 2, first, second), 2);
  return {first, second};
}

TEST(CharCoderTest, KanaTableIsConsistent) {
  for (int pos = 0; pos < 94; ++pos) {  // every cell a Shift-JIS pair can reach
    SCOPED_TRACE(pos);
    const auto kata = KanaDisplay(0x25, pos);
    // Hiragana in row 0x24 and katakana in row 0x25 share their glyphs position by position.
    EXPECT_EQ(KanaDisplay(0x24, pos), kata);
    EXPECT_TRUE(kata.first == 0xFE || (kata.first >= 0xA6 && kata.first <= 0xDD));
    // A voiced kana follows its plain form, a semi-voiced one the voiced form.
    if (pos == 0x53) {
      EXPECT_EQ(kata, std::make_pair(std::uint16_t{0xB3}, std::uint16_t{0xDE}));  // voiced u
    } else if (kata.second == 0xDE) {
      EXPECT_EQ(KanaDisplay(0x25, pos - 1), std::make_pair(kata.first, std::uint16_t{0x20}));
    } else if (kata.second == 0xDF) {
      // Example: pa at position 0x30 has the same first code as ba at 0x2F, and ba in turn as ha
      // at 0x2E.
      EXPECT_EQ(KanaDisplay(0x25, pos - 1), std::make_pair(kata.first, std::uint16_t{0xDE}));
    } else {
      EXPECT_EQ(kata.second, 0x20);
    }
  }
}

TEST(CharCoderTest, EveryCharacterUsesItsBytes) {
  for (int mode = 0; mode <= 2; ++mode) {
    const CCharCoder coder(mode, 1252);
    for (int b0 = 0; b0 < 256; ++b0) {
      for (int b1 = 0; b1 < 256; ++b1) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1)};
        std::uint16_t code = 0, first = 0, second = 0;
        const int used = coder.PrinterCode(bytes, 2, code);
        // The length depends on the first byte alone, even when the pair has no code. Both
        // functions must agree on it, or printed and displayed text would drift apart.
        ASSERT_EQ(used, coder.IsLeadByte(bytes[0]) ? 2 : 1);
        ASSERT_EQ(coder.DisplayCode(bytes, 2, first, second), used);
        ASSERT_GE(code & 0xFF, 0x20);
        ASSERT_LE(code & 0xFF, 0x7F);
      }
    }
  }
}

TEST(CharCoderTest, LeadBytesOnlyInModeOne) {
  const CCharCoder mode1(1, 1252);
  for (int b = 0; b < 256; ++b) {
    // 0xF0 to 0xFC count as lead bytes although SjisToJis has no code for them, so such a pair is
    // skipped as a whole.
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(mode1.IsLeadByte(static_cast<unsigned char>(b)), lead) << b;
    // Code page 932 alone does not turn on double-byte characters; the mode does.
    EXPECT_FALSE(CCharCoder(0, 932).IsLeadByte(static_cast<unsigned char>(b)));
    EXPECT_FALSE(CCharCoder(2, 932).IsLeadByte(static_cast<unsigned char>(b)));
  }
}

TEST(CharCoderTest, SpaceAndBarcodeDataCodes) {
  EXPECT_EQ(CCharCoder(1, 932).SpaceCode(), 0x1020);
  EXPECT_EQ(CCharCoder(0, 1252).SpaceCode(), 0x1420);
  EXPECT_EQ(CCharCoder(2, 0).SpaceCode(), 0x1420);

  // Of the control bytes tried here, 0x00 and 0x0D pass unchanged and the others become a space,
  // as does 0x7F. Bytes from 0x80 on are kept.
  const std::pair<unsigned char, std::uint16_t> cases[] = {
      {0x00, 0x00}, {0x0D, 0x0D}, {0x09, 0x20}, {0x0A, 0x20}, {0x1F, 0x20},
      {0x7F, 0x20}, {0x20, 0x20}, {0x41, 0x41}, {0x80, 0x80}, {0xFF, 0xFF},
  };
  for (const auto& [byte, code] : cases) EXPECT_EQ(CCharCoder::BarcodeDataCode(byte), code) << int(byte);
}

TEST(SjisTest, KnownPairs) {
  // The valid pairs sit on the seams: trail 0x7E to 0x80 steps over 0x7F without leaving a gap,
  // 0x9E to 0x9F changes from row 0x21 to 0x22, and lead 0x9F to 0xE0 continues from row 0x5E to
  // 0x5F. Lead 0xF0 would give row 0x7F, one past the last.
  const struct {
    std::uint8_t lead, trail;
    std::uint16_t jis;
  } cases[] = {
      {0x88, 0x9F, 0x3021},
      {0x81, 0x40, 0x2121},
      {0xEA, 0xA4, 0x7426},
      {0x82, 0xA0, 0x2422},
      {0x83, 0x4B, 0x252C},
      {0x81, 0x7E, 0x215F},
      {0x81, 0x80, 0x2160},
      {0x81, 0x9E, 0x217E},
      {0x81, 0x9F, 0x2221},
      {0x81, 0xFC, 0x227E},
      {0x9F, 0xFC, 0x5E7E},
      {0xE0, 0x40, 0x5F21},
      // Pairs without a code.
      {0xF0, 0x40, 0},
      {0xFC, 0xFC, 0},
      {0x81, 0x3F, 0},
      {0x81, 0x7F, 0},
      {0x81, 0xFD, 0},
      {0x80, 0x40, 0},
      {0xA0, 0x9F, 0},
      {0xFD, 0x40, 0},
      {0x81, 0x00, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SjisToJis(c.lead, c.trail), c.jis) << std::hex << int(c.lead) << " " << int(c.trail);
  }
}

TEST(SjisTest, MapsOntoEveryRowAndCellOnce) {
  std::set<std::uint16_t> seen;
  for (int lead = 0; lead < 256; ++lead) {
    for (int trail = 0; trail < 256; ++trail) {
      const std::uint16_t jis = SjisToJis(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
      if (jis == 0) continue;
      ASSERT_GE(jis >> 8, 0x21);
      ASSERT_LE(jis >> 8, 0x7E);
      ASSERT_GE(jis & 0xFF, 0x21);
      ASSERT_LE(jis & 0xFF, 0x7E);
      // insert reports false in second when the code was already there, that is, when two pairs
      // map to the same one.
      ASSERT_TRUE(seen.insert(jis).second) << std::hex << jis;
    }
  }
  // 47 lead bytes with 188 trail bytes each make 8836 = 94 * 94 codes. As they are distinct and in
  // range, no row or cell is left out.
  EXPECT_EQ(seen.size(), 94u * 94u);
}

}  // namespace
}  // namespace qx::conv
