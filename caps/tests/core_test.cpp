// Building the tables from the core's model record and media list.
#include <gtest/gtest.h>

#include "caps_loader.h"
#include "caps_test_data.h"

namespace qxcaps {
namespace {

using testing::Medium;

// The two default lengths agree with each other: 100 mm at 300 dpi is 1000 * 300 / 254 = 1181
// dots. Passing 0 as the Y resolution gives a model for which dots cannot be turned into
// millimetres.
qxdrv::Model Model(std::uint16_t resolutionY = 300) {
  qxdrv::Model model;
  model.word = 0x0102;
  model.defaultLength01mm = 1000;
  model.defaultLengthDots = 1181;
  model.resolutionX = 300;
  model.resolutionY = resolutionY;
  return model;
}

TEST(CapsTables, ModelValuesComeFromTheirOffsets) {
  qxdrv::Model m = Model();
  m.word = 0xA1B2;
  // A negative length must stay negative, while the resolution below must not turn into -1: the
  // two kinds of field differ in sign.
  m.defaultLength01mm = -2;
  m.resolutionX = 0xFFFF;  // unsigned
  auto record = qxdrv::EncodeModel(m);
  const ModelValues v = ReadModelValues(std::span<const std::uint8_t, 118>(record));
  EXPECT_EQ(v.word, 0xA1B2);
  EXPECT_EQ(v.defaultLength01mm, -2);
  EXPECT_EQ(v.defaultLengthDots, 1181);
  EXPECT_EQ(v.resolutionX, 0xFFFF);
  EXPECT_EQ(v.resolutionY, 300);
}

TEST(CapsTables, ZeroLengthsTakeTheModelDefaultsAndPrintableValuesAreComputed) {
  qxdrv::Medium m = Medium(200, 1);
  // Only the width and the leading margin are set. The length therefore comes from the model, and
  // the printable length is that default less the margin at both ends: 1181 - 48 = 1133 dots.
  m.widthDots = 732;
  m.leadingMargin = 24;
  const CapsTables t = testing::Tables(Model(), {m});
  const MediaEntry& e = t.media[kGroupC].at(0);
  EXPECT_EQ(e.lengthDots, 1181);
  EXPECT_EQ(e.length01mm, 1000);
  EXPECT_EQ(e.printableLengthDots, 1181 - 2 * 24);
  EXPECT_EQ(e.printableLength01mm, (1181 - 48) * 254 / 300);  // 959, truncated
  EXPECT_EQ(e.printableWidthDots, 0);                         // across the tape nothing is computed

  // Without a base Y resolution the computed 0.1 mm value stays 0.
  const CapsTables noResolution = testing::Tables(Model(0), {m});
  EXPECT_EQ(noResolution.media[kGroupC].at(0).printableLength01mm, 0);
}

// The defaults and the computed printable length are settled before the exchange. The zero length
// becomes 1181 dots, its printable part 1181 - 2 * 24 = 1133, and then both land in the width
// fields, while the core's width of 1027 becomes the length. The margins change places in the same
// way.
TEST(CapsTables, ExchangedFlagSwapsWidthAndLengthRoles) {
  qxdrv::Medium m = Medium(139, 7);
  m.flags = 1u << 1;
  m.width01mm = 870;
  m.printableWidth01mm = 830;
  m.widthDots = 1027;
  m.printableWidthDots = 980;
  m.length01mm = 0;  // default
  m.lengthDots = 0;  // default
  m.sideMargin = 12;
  m.leadingMargin = 24;
  const CapsTables t = testing::Tables(Model(), {m});
  const MediaEntry& e = t.media[kGroupA].at(0);
  EXPECT_EQ(e.widthDots, 1181);
  EXPECT_EQ(e.lengthDots, 1027);
  EXPECT_EQ(e.width01mm, 1000);
  EXPECT_EQ(e.length01mm, 870);
  EXPECT_EQ(e.sideMargin, 24);
  EXPECT_EQ(e.leadingMargin, 12);
  EXPECT_EQ(e.printableWidthDots, 1181 - 2 * 24);
  EXPECT_EQ(e.printableLengthDots, 980);
  EXPECT_EQ(e.printableWidth01mm, (1181 - 48) * 254 / 300);  // computed with the Y resolution
  EXPECT_EQ(e.printableLength01mm, 830);
}

// Type 139 carries both 0x10 and 0x40, hence 0x50, while types 0 and -1 carry none of the type
// flags. Bit 11 of the core's flags adds 0x40000 whatever the type is.
TEST(CapsTables, MediaFlagsFollowTypeAndCoreFlag) {
  const std::pair<std::int16_t, std::uint32_t> cases[] = {{8, 0x10},     {11, 0x10},  {75, 0x10},
                                                          {139, 0x50},   {138, 0x40}, {17, 0x10000},
                                                          {18, 0x20000}, {0, 0},      {-1, 0}};
  for (auto [type, flags] : cases) {
    for (bool source : {false, true}) {
      qxdrv::Medium m = Medium(type, 1);
      m.flags = source ? 1u << 11 : 0;
      const CapsTables t = testing::Tables(Model(), {m});
      ASSERT_EQ(t.MediaCount(), 1u);
      // GroupOfType picks the list to look in, so this test checks the flags and says nothing
      // about which group a type belongs to.
      const MediaEntry& e = t.media[GroupOfType(type)].at(0);
      EXPECT_EQ(e.flags, flags | (source ? 0x40000u : 0u)) << "type " << type;
    }
  }
}

// The source bit alone gives 0x200, and a single nonzero margin, here -1 in the last place, gives
// 0x1000. Together they give 0x1600, which is 0x400 more than the two added up. The margins
// themselves keep their sign when widened to 32 bits.
TEST(CapsTables, MarginFlagsAndMargins) {
  struct Case {
    bool source;
    std::array<std::int16_t, 4> margins;
    std::uint32_t flags;
    std::array<std::int32_t, 4> stored;
  };
  const Case cases[] = {
      {false, {0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {true, {0, 0, 0, 0}, 0x200, {0, 0, 0, 0}},
      {false, {0, 0, 0, -1}, 0x1000, {0, 0, 0, -1}},
      {true, {-32768, 7, 32767, 0}, 0x1600, {-32768, 7, 32767, 0}},
  };
  for (const auto& c : cases) {
    qxdrv::Medium m = Medium(200, 1);
    m.flags = c.source ? 1u << 3 : 0;
    m.margins = c.margins;
    const CapsTables t = testing::Tables(Model(), {m});
    EXPECT_EQ(t.margins[kGroupC].at(0).flags, c.flags);
    EXPECT_EQ(t.margins[kGroupC].at(0).m, c.stored);
  }
}

// The group byte is the selector's low byte plus 1, kept to 8 bits: 0x0102 gives 3 and 0x00FF
// wraps to 0. The choice of id looks at all 16 bits, so 0x8000 takes the alternative id although
// its low byte is 0.
TEST(CapsTables, SelectorChoosesAlternativeIdAndGivesTheGroupByte) {
  const std::tuple<std::uint16_t, std::uint16_t, std::uint8_t> cases[] = {
      {0, 42, 1}, {1, 900, 2}, {0x00FF, 900, 0}, {0x0102, 900, 3}, {0x8000, 900, 1}};
  for (auto [selector, alternative, group] : cases) {
    qxdrv::Medium m = Medium(200, 42);
    m.selector = selector;
    m.alternativeId = 900;
    const CapsTables t = testing::Tables(Model(), {m});
    EXPECT_EQ(t.media[kGroupC].at(0).alternativeId, alternative) << selector;
    EXPECT_EQ(t.media[kGroupC].at(0).group, group) << selector;
  }
}

TEST(CapsTables, LengthVariableMediaWidenTheLengthLimits) {
  // 20 mm to 300 mm at 300 dpi: the minimum stays, the maximum grows and
  // its millimetre byte keeps the low 8 bits of 300.
  qxdrv::Medium tape = Medium(8, 1);
  // A minimum of 236 dots is above the 35 already in the table and changes nothing. The maximum
  // works out as 3543 * 254 / 300 = 2999, rounded to 300 mm, of which the byte keeps 300 - 256 =
  // 44. The texts are not rebuilt and still say 127 mm.
  tape.flags = 1u << 0;
  tape.leadingMargin = 236;
  tape.maximumLength = 3543;
  CapsTables t = testing::Tables(Model(), {tape});
  EXPECT_EQ(t.limits[0].dots, 35);
  EXPECT_EQ(t.limits[0].millimetres, 3);
  EXPECT_EQ(t.limits[1].dots, 3543);
  EXPECT_EQ(t.limits[1].millimetres, 44);
  EXPECT_STREQ(t.limits[1].metric.data(), "127 mm");
  EXPECT_STREQ(t.limits[1].inch.data(), "5 \"");

  // A shorter minimum (offset 214 even when it is the side margin of an
  // exchanged medium); a medium without the flag changes nothing.
  qxdrv::Medium shortOne = Medium(200, 2);
  shortOne.flags = (1u << 0) | (1u << 1);
  shortOne.leadingMargin = 24;
  shortOne.maximumLength = 100;
  qxdrv::Medium fixed = Medium(200, 3);
  fixed.leadingMargin = 1;
  fixed.maximumLength = 30000;
  // The fixed medium's 1 and 30000 would move both limits if its missing flag were ignored. The
  // short one's maximum of 100 must not pull the larger limit down.
  t = testing::Tables(Model(), {tape, shortOne, fixed});
  EXPECT_EQ(t.limits[0].dots, 24);
  EXPECT_EQ(t.limits[0].millimetres, 2);  // (24 * 254 / 300 + 5) / 10
  EXPECT_EQ(t.limits[1].dots, 3543);

  // Without a base Y resolution the millimetre bytes stay as they were.
  t = testing::Tables(Model(0), {tape, shortOne});
  EXPECT_EQ(t.limits[0].dots, 24);
  EXPECT_EQ(t.limits[0].millimetres, 3);
  EXPECT_EQ(t.limits[1].dots, 3543);
  EXPECT_EQ(t.limits[1].millimetres, 127);
}

// Two records take 2 * 252 = 504 bytes. One byte less, or a third record, asks for more than the
// list holds and is refused, while a count of 1 leaves the second record unread.
TEST(CapsTables, UntrustworthyListsAreRefused) {
  const auto list = testing::List({Medium(8, 1), Medium(200, 2)});
  struct Case {
    std::size_t bytes;
    std::uint32_t records;
    bool ok;
  };
  const Case cases[] = {
      {list.size(), 2, true},      {list.size(), 1, true},  // extra bytes are not read
      {list.size(), 0, false},                              // no records
      {list.size() - 1, 2, false}, {list.size(), 3, false},
      {list.size(), 65536, false}, {list.size(), 0xFFFFFFFFu, false},
  };
  for (const auto& c : cases) {
    CapsTables t = testing::Tables(Model(), {Medium(138, 9)});  // tables from before are replaced
    ASSERT_EQ(t.MediaCount(), 1u);
    EXPECT_EQ(BuildTables(t, std::span(list.data(), c.bytes), c.records, 1252), c.ok) << c.records;
    // A refusal must leave no media behind, not even the one built just before. The margins are
    // counted too, since each medium needs its margin record in the same group.
    EXPECT_EQ(t.MediaCount(), c.ok ? c.records : 0u);
    EXPECT_EQ(t.margins[0].size() + t.margins[1].size() + t.margins[2].size(), t.MediaCount());
  }
  // Both limits are tried at their edge: one byte over the maximum is refused even for a single
  // record, while the largest list and record count together are accepted. The zeroed records have
  // type 0 and so all land in group C.
  std::vector<std::uint8_t> big(kMaxMediaListBytes + 1, 0);
  CapsTables t;
  EXPECT_FALSE(BuildTables(t, big, 1, 1252));
  EXPECT_TRUE(BuildTables(t, std::span(big.data(), kMaxMediaListBytes), kMaxMediaRecords, 1252));
  EXPECT_EQ(t.media[kGroupC].size(), kMaxMediaRecords);
}

// An empty directory and one a single character over the limit are refused. The last line has an
// acceptable length but names a directory without a core.
TEST(CapsLoader, DirectoryThatLeavesNoRoomFailsBeforeLoadingAnything) {
  EXPECT_EQ(LoadTables("", '/', "libqxdrv.so", 1252), nullptr);
  EXPECT_EQ(LoadTables(std::string(kMaxDriverDirectory + 1, 'd'), '/', "libqxdrv.so", 1252), nullptr);
  EXPECT_EQ(LoadTables("/nonexistent-driver-directory", '/', "libqxdrv.so", 1252), nullptr);
}

}  // namespace
}  // namespace qxcaps
