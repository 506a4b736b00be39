/*
 * Checks the paper table, which Merge fills from packed model-data records, and the CPaperTable
 * lookup, which finds a record by id and derives its margin. A failed lookup gives index 0, which
 * is also the first slot's index, so index 0 alone does not prove a match.
 */
#include "paper_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx::conv {
namespace {

// One model-data record: a skipped byte, then the 126-byte paper record.
std::vector<std::uint8_t> Record(std::uint16_t id, std::uint16_t millimetres, std::uint16_t marginLength,
                                 std::uint16_t band = 0, std::uint8_t marker = 0) {
  // Offsets passed to put count from the paper record, hence the extra 1 for the skipped byte.
  // Values go in low byte first.
  std::vector<std::uint8_t> r(127, 0);
  r[0] = 0xAA;
  auto put = [&](std::size_t at, std::uint16_t v) {
    r[1 + at] = static_cast<std::uint8_t>(v);
    r[1 + at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put(2, millimetres);
  put(7, band);
  put(9, marginLength);
  put(20, id);
  r[1 + 30] = marker;
  return r;
}

TEST(PaperTable, DefaultRecordAndLookupDefaults) {
  PaperTable table;
  const PaperRecord& def = table.Slot(0);
  EXPECT_EQ(def[0], 2);
  EXPECT_EQ(def[76], 0x20);
  EXPECT_EQ(def[107], 0x20);
  EXPECT_EQ(def[108], 0);
  CPaperTable none(table, 5);
  EXPECT_EQ(none.index, 0);
  EXPECT_EQ(none.paperMargin, 24);
  EXPECT_EQ(none.bandWidth, 0);
}

TEST(PaperTable, MarginFromMillimetres) {
  struct Case {
    std::uint16_t mm, length;
    std::int32_t margin;
  } cases[] = {{104, 800, 15}, {104, 900, 0}, {0, 800, 24}, {10, 0, 40}};
  // At 104 mm a length of 800 leaves 15, while 900 leaves 0 and not a negative margin. Zero
  // millimetres gives 24, the same as a failed lookup.
  for (const auto& c : cases) {
    PaperTable table;
    auto rec = Record(7, c.mm, c.length, 640);
    table.Merge(rec, 1);
    CPaperTable found(table, 7);
    EXPECT_EQ(found.paperMargin, c.margin) << c.mm << " " << c.length;
    EXPECT_EQ(found.bandWidth, 640);
    EXPECT_EQ(found.marginLength, c.length);
  }
}

TEST(PaperTable, MergeReplacesSameIdAndNegativeIdsNeverMatch) {
  PaperTable table;
  std::vector<std::uint8_t> recs;
  for (auto& r : {Record(1, 0, 0, 0, 1), Record(0xFFFF, 0, 0, 0, 2), Record(1, 0, 0, 0, 3)}) {
    recs.insert(recs.end(), r.begin(), r.end());
  }
  table.Merge(recs, 3);
  EXPECT_EQ(table.Count(), 2);
  // The third record shares id 1 with the first, so it overwrites slot 0 and the count stays at 2.
  EXPECT_EQ(table.Slot(0)[30], 3);
  // Compared as 16 bits, -1 would equal the stored 0xFFFF and give index 1.
  EXPECT_EQ(CPaperTable(table, -1).index, 0);
  EXPECT_EQ(CPaperTable(table, 0xFFFF).index, 1);
}

TEST(PaperTable, FullTableTakesOnlyTheFirstRecordOfTheNextFile) {
  PaperTable table;
  std::vector<std::uint8_t> recs;
  for (std::uint16_t id = 1; id <= 120; ++id) {
    auto r = Record(id, 0, 0);
    recs.insert(recs.end(), r.begin(), r.end());
  }
  table.Merge(recs, 120);
  EXPECT_EQ(table.Count(), 99);
  // Next file: its first record replaces id 5; the second is not looked at.
  std::vector<std::uint8_t> next;
  for (auto& r : {Record(5, 0, 0, 0, 9), Record(6, 0, 0, 0, 9)}) next.insert(next.end(), r.begin(), r.end());
  table.Merge(next, 2);
  EXPECT_EQ(table.Count(), 99);
  // Ids 1 to 99 fill slots 0 to 98, so id 5 sits in slot 4 and id 6 in slot 5.
  EXPECT_EQ(table.Slot(4)[30], 9);
  EXPECT_EQ(table.Slot(5)[30], 0);
  // A first record that would need a 100th slot is ignored.
  auto extra = Record(500, 0, 0);
  table.Merge(extra, 1);
  EXPECT_EQ(table.Count(), 99);
  EXPECT_EQ(CPaperTable(table, 500).index, 0);
}

}  // namespace
}  // namespace qx::conv
