// Conversions between UTF-16 and the ANSI code pages. The same cases run on
// the Windows builds (the system's functions) and the portable build (ICU
// with its corrections); the complete tables of both are compared by
// scripts/test.d/40-codepages.sh.
#include <gtest/gtest.h>

#include "qx/platform/wide_to_ansi.h"

namespace {

TEST(CodePages, BytesToUnits) {
  struct Case {
    std::uint16_t codePage;
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {932, "\x83\x89\x83\x78\x83\x8B", u"\u30E9\u30D9\u30EB"},
      {932, "A\xB1Z", u"A\uFF71Z"},
      {932, "\x95\x9D\x82", u"\u5E45\u30FB"},  // lead byte at the end: default character
      {932, std::string("\x82\0A", 3), std::u16string(u"\u30FB\0A", 3)},  // a NUL is never a trail byte
      {932, "\x82\x20", u"\u30FB"},  // trail byte out of range: both bytes used
      {932, "\x5C\x7E\x1A\x7F\x80\xA0\xFD", u"\\~\x1A\x7F\u0080\uF8F0\uF8F1"},
      {936, "\xC4\xE3\x81", u"\u4F60?"},
      {949, "\xB0\xA1\xFF", u"\uAC00\uF8F7"},
      {950, "\xA4\x40\x80", u"\u4E00\u0080"},
      {1252, "\x80\x81\xE9", u"\u20AC\u0081\u00E9"},
      {1253, "\xAA\xD2\xE1", u"\uF8F9\uF8FA\u03B1"},
      {1255, "\xCA\xD9", u"\u05BA\uF88D"},
      {1257, "\xA1\xA5", u"\uF8FC\uF8FD"},
      {65001, "\xE3\x81\x82", u"\u3042"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qx::AnsiToWide(c.bytes, c.codePage), c.units) << "code page " << c.codePage;
  }
}

TEST(CodePages, UnitsToBytesWithoutBestFit) {
  struct Case {
    std::uint16_t codePage;
    std::u16string units;
    std::string bytes;
  };
  const Case cases[] = {
      {932, u"\u30E9\uFF71\u00A5\u2460", "\x83\x89\xB1?\x87\x40"},
      {932, u"\x1A\x1C\x7F\u0080\uF8F0\uF8F3", "\x1A\x1C\x7F\x80\xA0\xFF"},
      {936, u"\u4F60\u20AC\u0E01", "\xC4\xE3\x80?"},
      {1253, u"\u00AA\uF8F9\u03B1", "?\xAA\xE1"},  // 0xAA is not U+00AA here
      {1255, u"\u05BA", "\xCA"},
      {1252, u"\u0100\U0001F600", "???"},
      {65001, u"\u3042\xD800", "\xE3\x81\x82?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qx::WideToAnsi(c.units, c.codePage, 64), c.bytes) << "code page " << c.codePage;
  }
}

TEST(CodePages, TerminalColumns) {
  struct Case {
    const char16_t* text;
    std::size_t columns;
  };
  const Case cases[] = {
      {u"", 0},
      {u"Label 62", 8},
      {u"\u30E9\u30D9\u30EB", 6},           // katakana
      {u"\u6F22\u5B57", 4},                 // ideographs
      {u"\uFF71\uFF72", 2},                 // half-width katakana
      {u"\uFF21\uFF22", 4},                 // full-width Latin
      {u"e\u0301t\u00E9", 3},               // a combining accent takes no column
      {u"62 mm \u30E9\u30D9\u30EB x", 14},  // mixed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qx::TerminalColumns(c.text), c.columns) << std::u16string_view(c.text).size() << " units";
  }
}

}  // namespace
