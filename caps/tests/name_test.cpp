// Media names: read within their fields, converted without best fit, cut to
// 49 bytes.
#include <gtest/gtest.h>

#include "caps_test_data.h"
#include "qx/platform/wide_to_ansi.h"

namespace qxcaps {
namespace {

TEST(CapsNames, ConversionWithoutBestFit) {
  struct Case {
    std::uint16_t codePage;
    std::u16string text;
    std::string ansi;
  };
  const Case cases[] = {
      {1252, u"Caf\u00E9 \u20AC5",
       "Caf\xE9 \x80"
       "5"},
      {1252, u"\u0100\u0141\u2192", "???"},  // no look-alikes: not "AL>"
      {1252, u"a\U0001F600b", "a??b"},       // a surrogate pair gives two
      {1252, u"\xD800x\xDC00", "?x?"},       // lone surrogates
      {1252, u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
      {1250, u"\u0161\u0165\u017E \u00E9\u0148", "\x9A\x9D\x9E \xE9\xF2"},
      {1250, u"\u00E0\u20AC", "?\x80"},
      // 932: kana and kanji take two bytes, half-width kana one; the yen
      // sign has no exact mapping (best fit would give a backslash).
      {932, u"\u30E9\u30D9\u30EB 62mm", "\x83\x89\x83\x78\x83\x8B 62mm"},
      {932, u"\u5E45\u3042\uFF71", "\x95\x9D\x82\xA0\xB1"},
      {932, u"\u00A5\\", "?\\"},
      {932, u"\U00020BB7\u9AD9", "??\xFB\xFC"},  // outside the code page: one '?' per unit
      {932, u"\u2460~\x7F", "\x87\x40~\x7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qx::WideToAnsi(c.text, c.codePage, 49), c.ansi) << "code page " << c.codePage;
  }
  EXPECT_EQ(qx::WideToAnsi(u"abcdef", 1252, 4), "abcd");
}

// The whole mapping of code pages 1252 and 1250, summed up: the Windows
// builds check the system's conversion against the same sums as the
// portable tables.
TEST(CapsNames, CodePageTablesMatchTheSystem) {
  for (auto [codePage, expected] :
       {std::pair<std::uint16_t, std::uint32_t>{1252, 3552645275u}, {1250, 891690467u}}) {
    std::uint32_t hash = 2166136261u;
    std::size_t mapped = 0;
    for (std::uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
      const std::string bytes = qx::WideToAnsi(std::u16string(1, static_cast<char16_t>(unit)), codePage, 8);
      ASSERT_EQ(bytes.size(), 1u) << unit;
      if (bytes != "?") ++mapped;
      hash = (hash ^ static_cast<std::uint8_t>(bytes[0])) * 16777619u;
    }
    EXPECT_EQ(mapped, 254u) << codePage;  // every byte but '?' and NUL, once each
    EXPECT_EQ(hash, expected) << codePage;
  }
}

TEST(CapsNames, NamesStayInsideTheirFieldsAndAreCutTo49Bytes) {
  qxdrv::Medium m = testing::Medium(200, 1);
  m.name = std::u16string(32, u'N');  // fills its field: no terminator
  m.name2 = std::u16string(64, u'S');
  const CapsTables t = testing::Tables({}, {m});
  EXPECT_EQ(std::string(t.media[kGroupC].at(0).name.data()), std::string(32, 'N'));
  EXPECT_EQ(std::string(t.media[kGroupC].at(0).name2.data()), std::string(49, 'S'));

  // A name cut inside a surrogate pair keeps whole code units only.
  m.name2 = std::u16string(48, u'x') + u"\U0001F600";
  const CapsTables cut = testing::Tables({}, {m});
  EXPECT_EQ(std::string(cut.media[kGroupC].at(0).name2.data()), std::string(48, 'x') + "?");
}

// In code page 932 a double-byte character that does not fit the 49 bytes
// is left out whole: the name ends before it.
TEST(CapsNames, DoubleByteCharacterIsNotSplitAtTheCut) {
  struct Case {
    std::u16string name2;
    std::string field;
  };
  const Case cases[] = {
      {std::u16string(47, u'x') + u"\u5E45\u5E45", std::string(47, 'x') + "\x95\x9D"},
      {std::u16string(48, u'x') + u"\u5E45" + u"y", std::string(48, 'x')},
      {std::u16string(48, u'x') + u"\uFF71\u5E45", std::string(48, 'x') + "\xB1"},
      {u"\u30E9\u30D9\u30EB\U00020BB7", "\x83\x89\x83\x78\x83\x8B??"},
  };
  for (const auto& c : cases) {
    qxdrv::Medium m = testing::Medium(200, 1);
    m.name = u"\u5E45";
    m.name2 = c.name2;
    const CapsTables t = testing::Tables({}, {m}, 932);
    const auto& entry = t.media[kGroupC].at(0);
    EXPECT_EQ(std::string(entry.name.data()), "\x95\x9D");
    EXPECT_EQ(std::string(entry.name2.data()), c.field);
    // Everything after the text stays zero, the 50th byte included.
    for (std::size_t i = c.field.size(); i < entry.name2.size(); ++i) EXPECT_EQ(entry.name2[i], 0) << i;
  }
}

}  // namespace
}  // namespace qxcaps
