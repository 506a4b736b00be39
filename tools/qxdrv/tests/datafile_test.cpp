/*
 * Checks the description parser and the data file format against literal offsets and values, so
 * that a shifted field shows up even if encoder and decoder agree with each other. The first test
 * takes a full description through parsing, encoding and decoding. The other two feed each stage
 * input it must refuse.
 */
#include "datafile.h"

#include <gtest/gtest.h>

namespace {

// Joins two little-endian bytes and reads them as signed: F0 FF gives -16, and a stored 0xFFFF
// gives -1.
int At16(const qxdrv::MediaRecord& r, std::size_t at) {
  return static_cast<std::int16_t>(r[at] | (r[at + 1] << 8));
}

TEST(QxdrvDescription, EveryKeyLandsAtItsOffsetAndSurvivesTheDataFile) {
  const char* text =
      "[Model]\nWord=0x3237\nDefaultLength=1000\nDefaultLengthDots=800\nResolutionX=203\nResolutionY=406\n"
      "[Media one]\nName=\"Etikett 62 \xC3\x97 "
      "29\"\nName2=Zweiter\nType=138\nId=7\nWidth=620\nPrintableWidth=600\n"
      "WidthDots=496\nPrintableWidthDots=480\nLength=290\nPrintableLength=250\nLengthDots=232\n"
      "PrintableLengthDots=200\nSideMargin=8\nLeadingMargin=-16\nMaximumLength=3543\nSelector=0xFFFF\n"
      "Margins=1, -2, 3, 0x7FFF\nAlternativeId=65535\nFlags=0x100\nLengthVariable=1\nExchanged=1\n"
      "MarginSource=1\nMediaSource=1\n"
      "[Other]\nName=ignored\n"
      "[Media two]\nName=B\n";
  std::string error;
  auto data = qxdrv::ParseDescription(text, error);
  ASSERT_TRUE(data) << error;
  // The checks below look at the decoded copy, so they cover the parser and both directions of the
  // file format.
  auto back = qxdrv::DecodeDataFile(qxdrv::EncodeDataFile(*data));
  ASSERT_TRUE(back);
  // Three sections follow [Model], but [Other] must not become a record.
  ASSERT_EQ(back->media.size(), 2u);
  EXPECT_EQ(back->model, data->model);
  const auto& m = back->model;
  EXPECT_EQ(m[0] | (m[1] << 8), 0x3237);
  EXPECT_EQ(m[92] | (m[93] << 8), 1000);
  EXPECT_EQ(m[94] | (m[95] << 8), 800);
  EXPECT_EQ(m[98] | (m[99] << 8), 203);
  EXPECT_EQ(m[100] | (m[101] << 8), 406);

  const auto& r = back->media[0];
  const std::u16string name = u"Etikett 62 \u00D7 29";
  for (std::size_t i = 0; i < name.size(); ++i) EXPECT_EQ(At16(r, 2 * i), static_cast<int>(name[i]));
  // The name has 15 units, the two UTF-8 bytes C3 97 having become one, so the zero is expected at
  // offset 30.
  EXPECT_EQ(At16(r, 2 * name.size()), 0);
  EXPECT_EQ(At16(r, 64), 'Z');
  // Selector and AlternativeId are stored as 0xFFFF, which At16 reports as -1.
  const std::pair<std::size_t, int> fields[] = {{192, 138}, {194, 7},   {196, 620},   {198, 600}, {200, 496},
                                                {202, 480}, {204, 290}, {206, 250},   {208, 232}, {210, 200},
                                                {212, 8},   {214, -16}, {220, 3543},  {226, -1},  {228, 1},
                                                {230, -2},  {232, 3},   {234, 32767}, {236, -1}};
  for (auto [offset, value] : fields) EXPECT_EQ(At16(r, offset), value) << "offset " << offset;
  // The explicit 0x100 must survive together with the four single-bit keys: 0x90B in total.
  EXPECT_EQ(r[244] | (r[245] << 8) | (r[246] << 16), 0x100 | 0x1 | 0x2 | 0x8 | 0x800);
  EXPECT_EQ(back->media[1][0], 'B');
}

TEST(QxdrvDescription, RejectsWhatItCannotStore) {
  // Each description is paired with a piece of the expected message. 0x10000 is one more than 16
  // bits hold, and the long name has 33 units for a field of 32.
  const std::pair<const char*, const char*> cases[] = {
      {"[Model]\nWord=1\n", "no [Media"},
      {"[Model]\nWord=0x10000\n[Media]\n", "Word"},
      {"[Model]\n[Media]\nWidth=12mm\n", "Width"},
      {"[Model]\n[Media]\nWdith=12\n", "Wdith"},
      {"[Model]\n[Media]\nMargins=1,2,3\n", "Margins"},
      {"[Model]\n[Media]\nExchanged=yes\n", "Exchanged"},
      {"[Model]\n[Media]\nName=123456789012345678901234567890123\n", "longer"},
  };
  for (auto [text, what] : cases) {
    std::string error;
    EXPECT_FALSE(qxdrv::ParseDescription(text, error)) << text;
    EXPECT_NE(error.find(what), std::string::npos) << error;
  }
}

TEST(QxdrvDataFile, RejectsTruncatedOrForeignBytes) {
  qxdrv::CoreData data;
  data.media.resize(2);
  auto bytes = qxdrv::EncodeDataFile(data);
  ASSERT_TRUE(qxdrv::DecodeDataFile(bytes));
  // Nothing at all, one byte less than the header, and a last record that is one byte short.
  for (std::size_t cut : {std::size_t{0}, std::size_t{19}, bytes.size() - 1}) {
    EXPECT_FALSE(qxdrv::DecodeDataFile(std::span(bytes.data(), cut))) << cut;
  }
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(qxdrv::DecodeDataFile(longer));
  auto foreign = bytes;
  foreign[0] = 'X';
  EXPECT_FALSE(qxdrv::DecodeDataFile(foreign));
  auto hugeCount = bytes;
  // Byte 19 is the top byte of the record count, so 2 becomes 0xFF000002 while the file still
  // holds two records.
  hugeCount[19] = 0xFF;
  EXPECT_FALSE(qxdrv::DecodeDataFile(hugeCount));
}

}  // namespace
