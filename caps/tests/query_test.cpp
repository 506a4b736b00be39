// MyDeviceCapabilities answers, byte by byte, on tables built in process.
#include <gtest/gtest.h>

#include <string>

#include "caps_test_data.h"

namespace qxcaps {
namespace {

using testing::DevMode;
using testing::I16;
using testing::I32;
using testing::Medium;
using testing::U16;
using testing::U32;

// Fills every output buffer before a query, so a byte the query skips still reads 0xCC. Being
// nonzero, it also exposes zero padding written behind a name or label.
constexpr std::uint8_t kUntouched = 0xCC;

// The two resolutions differ so that the axes cannot be confused: 406 is twice 203 and doubles
// only x, 600 is twice 300 and doubles only y. The word 0x3237 comes back as the answer to
// capability 278.
qxdrv::Model TestModel() {
  qxdrv::Model model;
  model.word = 0x3237;
  model.defaultLength01mm = 1000;
  model.defaultLengthDots = 800;
  model.resolutionX = 203;
  model.resolutionY = 300;
  return model;
}

// A group A medium with every field distinct.
qxdrv::Medium LabelA() {
  // The first argument settles the group (138 gives A, 8 gives B, 200 gives C), the second is the
  // id that records carry at offset 0. With no alternative id set, the same 5 is expected again at
  // offset 128.
  qxdrv::Medium m = Medium(138, 5);
  m.name = u"Label A";
  m.name2 = u"Second";
  m.widthDots = 496;
  m.lengthDots = 600;
  m.width01mm = 620;
  m.length01mm = 508;
  m.sideMargin = 6;
  m.leadingMargin = 12;
  m.printableWidthDots = 480;
  m.printableLengthDots = 570;
  m.printableWidth01mm = 600;
  m.printableLength01mm = 480;
  // Order is x, y, x, y. The negative entries make sure the 32-bit margin fields are written with
  // their sign.
  m.margins = {3, -4, 5, -6};
  m.flags = 1u << 3;
  return m;
}

// Queries twice, as a caller would: a null output asks for the record count, which sizes the
// buffer for the second call, and both calls must give the same count. The max() keeps a -1 answer
// from turning into a huge size.
std::vector<std::uint8_t> Ask(const CapsTables& t, std::uint16_t code, const DevMode& dm,
                              std::int32_t expected, std::size_t recordSize) {
  const std::int32_t count = QueryCapability(&t, code, nullptr, dm.get());
  EXPECT_EQ(count, expected) << "capability " << code;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(count, 0)) * recordSize, kUntouched);
  EXPECT_EQ(QueryCapability(&t, code, out.data(), dm.get()), expected);
  return out;
}

TEST(CapsQuery, MediaRecordCarriesEveryFieldAndLeavesUnwrittenBytesAlone) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA()});
  const auto r = Ask(t, 257, DevMode(), 1, kMediaRecordSize);
  const std::pair<std::size_t, int> fields[] = {{2, 600},   {4, 508},   {6, 12},    {8, 570},
                                                {10, 0},    {112, 496}, {114, 620}, {116, 6},
                                                {118, 480}, {120, 600}, {122, 480}};
  EXPECT_EQ(U16(r, 0), 5u);
  for (auto [offset, value] : fields) EXPECT_EQ(I16(r, offset), value) << "offset " << offset;
  EXPECT_EQ(U32(r, 124), 0x40u);
  EXPECT_EQ(U16(r, 128), 5u);
  EXPECT_EQ(r[130], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[12])), "Label A");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[62])), "Second");
  // "Label A" and its terminator take 8 of the 50 bytes at offset 12, so 20 to 61 must be
  // untouched. "Second" takes 7 from offset 62, leaving 69 to 111.
  for (std::size_t i = 12 + 8; i < 62; ++i) EXPECT_EQ(r[i], kUntouched) << "name byte " << i;
  for (std::size_t i = 62 + 7; i < 112; ++i) EXPECT_EQ(r[i], kUntouched) << "second name byte " << i;
  for (std::size_t i = 131; i < 138; ++i) EXPECT_EQ(r[i], kUntouched) << "byte " << i;
}

TEST(CapsQuery, GroupsAreListedAThenBThenC) {
  // Handed over as B, C, A, so the expected A, B, C can only come from the grouping, not from the
  // input order.
  qxdrv::Medium b = Medium(8, 80), c = Medium(200, 200), a = Medium(138, 138);
  c.selector = 2;
  c.alternativeId = 777;
  const CapsTables t = testing::Tables(TestModel(), {b, c, a});
  const auto r = Ask(t, 257, DevMode(), 3, kMediaRecordSize);
  const auto m = Ask(t, 279, DevMode(), 3, kMarginRecordSize);
  const unsigned ids[] = {138, 80, 200};
  const unsigned reported[] = {138, 80, 777};  // group C reports its alternative id
  const unsigned groups[] = {1, 1, 3};         // and its group byte
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(U16(r, i * 138), ids[i]);
    EXPECT_EQ(U16(r, i * 138 + 128), reported[i]);
    EXPECT_EQ(r[i * 138 + 130], groups[i]);
  }
  // Three records in 60 bytes pin the margin record at 20 bytes: five 32-bit values, the first of
  // them not a margin.
  EXPECT_EQ(m.size(), 60u);
}

struct ScaleCase {
  int printQuality;
  int yResolution;
  int x;
  int y;
};

TEST(CapsQuery, TwiceTheBaseResolutionDoublesDotValuesOnly) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA()});
  // Only an exact double counts: 405 and 601 miss 406 and 600 by one and leave the factor at 1, as
  // do 0 and the base resolution itself. Each axis is decided on its own.
  const ScaleCase cases[] = {{0, 0, 1, 1},     {406, 0, 2, 1},   {0, 600, 1, 2},
                             {406, 600, 2, 2}, {203, 300, 1, 1}, {405, 601, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "dmPrintQuality " << c.printQuality << " dmYResolution " << c.yResolution);
    const DevMode dm(c.printQuality, c.yResolution);
    const auto r = Ask(t, 257, dm, 1, kMediaRecordSize);
    EXPECT_EQ(I16(r, 2), 600 * c.y);
    EXPECT_EQ(I16(r, 6), 12 * c.y);
    EXPECT_EQ(I16(r, 8), 570 * c.y);
    EXPECT_EQ(I16(r, 112), 496 * c.x);
    EXPECT_EQ(I16(r, 116), 6 * c.x);
    EXPECT_EQ(I16(r, 118), 480 * c.x);
    // Sizes in 0.01 mm describe the medium itself, so they stay the same at every resolution.
    EXPECT_EQ(I16(r, 4), 508);
    EXPECT_EQ(I16(r, 114), 620);
    EXPECT_EQ(I16(r, 120), 600);
    EXPECT_EQ(I16(r, 122), 480);

    const auto m = Ask(t, 279, dm, 1, kMarginRecordSize);
    EXPECT_EQ(U32(m, 0), 0x1600u);
    EXPECT_EQ(I32(m, 4), 3 * c.x);
    EXPECT_EQ(I32(m, 8), -4 * c.y);
    EXPECT_EQ(I32(m, 12), 5 * c.x);
    EXPECT_EQ(I32(m, 16), -6 * c.y);

    // The limits are 3 mm and 127 mm, in records of 103 bytes with the dot value at the odd offset
    // 1. At 300 dots per inch 3 mm is 35.4 dots, stored as 35; the doubled value is 35 * 2 = 70,
    // not 3 mm worked out afresh at 600 (70.9).
    const auto l = Ask(t, 270, dm, 2, kLengthLimitRecordSize);
    EXPECT_EQ(I16(l, 1), 35 * c.y);
    EXPECT_EQ(I16(l, 103 + 1), 1500 * c.y);
    EXPECT_EQ(l[0], 3);
    EXPECT_EQ(l[103], 127);
  }
}

TEST(CapsQuery, OrientationFlagReportsTheFarSide) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA()});
  const DevMode dm(0, 600, /*rotated=*/true);
  const auto r = Ask(t, 257, dm, 1, kMediaRecordSize);
  // Rotated, the margin is what remains on the opposite side: 600 - 12 - 570 = 18 dots, doubled to
  // 36 by the 600 setting. Across, 496 - 6 - 480 = 10 stays undoubled because the print quality is
  // 0.
  EXPECT_EQ(I16(r, 6), (600 - 12 - 570) * 2);
  EXPECT_EQ(I16(r, 116), 496 - 6 - 480);
  const auto m = Ask(t, 279, dm, 1, kMarginRecordSize);
  // Opposite margins trade places, first with third and second with fourth, and each keeps its
  // axis factor: {3, -4, 5, -6} becomes {5, -12, 3, -8}.
  EXPECT_EQ(I32(m, 4), 5);
  EXPECT_EQ(I32(m, 8), -6 * 2);
  EXPECT_EQ(I32(m, 12), 3);
  EXPECT_EQ(I32(m, 16), -4 * 2);
}

TEST(CapsQuery, LengthLimitRecordsKeepTheirLabels) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA()});
  const auto l = Ask(t, 270, DevMode(), 2, kLengthLimitRecordSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[3])), "3 mm");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[53])), "0.12 \"");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[103 + 3])), "127 mm");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[103 + 53])), "5 \"");
  EXPECT_EQ(l[3 + 5], kUntouched);  // after the terminator
  EXPECT_EQ(l[103 + 53 + 4], kUntouched);
}

TEST(CapsQuery, FixedAnswersAndTheDeviceModeRule) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA(), Medium(8, 9)});
  const DevMode dm;
  // 257 and 279 count the two media, whereas 270 gives its two length limits however many media
  // there are. A 0, as for 274 and 275, is a valid answer and differs from the -1 of an
  // unsupported code.
  const std::pair<std::uint16_t, std::int32_t> withDevMode[] = {
      {257, 2}, {269, 0x30910073}, {270, 2},      {271, 2}, {274, 0},
      {275, 0}, {276, 1},          {278, 0x3237}, {279, 2}, {280, 53}};
  for (auto [code, result] : withDevMode) {
    EXPECT_EQ(QueryCapability(&t, code, nullptr, dm.get()), result) << code;
    const bool neededNone = code == 269 || code == 278;
    EXPECT_EQ(QueryCapability(&t, code, nullptr, nullptr), neededNone ? result : -1) << code;
  }
  std::vector<std::uint8_t> out(64, kUntouched);
  for (std::uint16_t code : {0, 1, 256, 258, 268, 272, 273, 277, 281, 0x8101, 0xFFFF}) {
    EXPECT_EQ(QueryCapability(&t, code, out.data(), dm.get()), -1) << code;
    EXPECT_EQ(QueryCapability(&t, code, out.data(), nullptr), -1) << code;
  }
  // One buffer serves all the refused codes, so this shows that none of them wrote a byte before
  // answering -1.
  EXPECT_EQ(out, std::vector<std::uint8_t>(64, kUntouched));
  // Without tables (loading failed) every code answers -1.
  for (auto [code, result] : withDevMode) EXPECT_EQ(QueryCapability(nullptr, code, out.data(), dm.get()), -1);
}

TEST(CapsQuery, DeviceModeIsReadOnlyWithinItsDeclaredSizes) {
  const CapsTables t = testing::Tables(TestModel(), {LabelA()});
  struct Case {
    std::uint16_t size;
    std::uint16_t extra;
    bool rotatedAsked;
    int expectedY;
    bool expectedRotated;
  };
  // The private part starts dmSize bytes into the structure. In the ANSI DEVMODE dmYResolution
  // occupies bytes 64 and 65, so a dmSize of 65 covers just half of it and the factor stays 1. The
  // flag needs 26 private bytes and is found even when dmSize is 40.
  const Case cases[] = {
      {156, 32, true, 2, true},    // the ordinary case
      {156, 26, true, 2, true},    // the private part just holds the flags
      {156, 25, true, 2, false},   // too short a private part: flag not read
      {156, 0, true, 2, false},    // no private part at all
      {40, 26, true, 1, true},     // no public fields beyond the header
      {65, 0, false, 1, false},    // dmYResolution not covered
      {4000, 26, true, 2, true},   // private part far away, still inside
      {65535, 26, true, 2, true},  // at the farthest dmSize can point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dmSize " << c.size << " dmDriverExtra " << c.extra);
    const DevMode dm(0, 600, c.rotatedAsked, c.size, c.extra);
    const auto r = Ask(t, 257, dm, 1, kMediaRecordSize);
    EXPECT_EQ(I16(r, 2), 600 * c.expectedY);
    EXPECT_EQ(I16(r, 6), (c.expectedRotated ? 600 - 12 - 570 : 12) * c.expectedY);
  }
}

TEST(CapsQuery, DotValuesKeepTheirLow16Bits) {
  qxdrv::Medium m = Medium(200, 1);
  m.lengthDots = 20000;
  m.printableLengthDots = 30000;
  m.leadingMargin = -20000;
  const CapsTables t = testing::Tables(TestModel(), {m});
  const auto r = Ask(t, 257, DevMode(0, 600), 1, kMediaRecordSize);
  // Doubling goes past 16 bits and wraps: 40000 reads back as -25536, -40000 as 25536 and 60000 as
  // -5536. Values are not clamped.
  EXPECT_EQ(I16(r, 2), static_cast<std::int16_t>(40000));
  EXPECT_EQ(I16(r, 6), static_cast<std::int16_t>(-40000));
  EXPECT_EQ(I16(r, 8), static_cast<std::int16_t>(60000));
}

}  // namespace
}  // namespace qxcaps
