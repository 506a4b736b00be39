/*
 * Tests the library-level calls on a plain Context: key names, capability queries, loading of
 * model data files and the font codes. ModelFile builds the binary files in memory, with a marker
 * byte in each record that shows later which file a table slot came from. The loading tests place
 * such files in a temporary driver directory, then look at the paper table after one and after two
 * initializations.
 */
#include "library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::TempDir;

// Builds tag, signature, a one-byte count and the records. Bytes are cut from the end only after
// the count is written, so a truncated file promises more than it holds.
std::vector<std::uint8_t> ModelFile(const std::string& tag,
                                    const std::vector<std::pair<std::uint16_t, std::uint8_t>>& recs,
                                    int truncate = 0) {
  std::vector<std::uint8_t> f(tag.begin(), tag.end());
  for (std::uint8_t b : {0x1B, 0x69, 0x55, 0x77}) f.push_back(b);
  f.push_back(static_cast<std::uint8_t>(recs.size()));
  for (auto [id, marker] : recs) {
    std::vector<std::uint8_t> r(127, 0);
    // The leading byte of a record does not reach the table, hence the "1 +": the marker at r[41]
    // is read back as byte 40 of a slot. The id is stored low byte first.
    r[1 + 20] = static_cast<std::uint8_t>(id);
    r[1 + 21] = static_cast<std::uint8_t>(id >> 8);
    r[1 + 40] = marker;
    f.insert(f.end(), r.begin(), r.end());
  }
  f.resize(f.size() - static_cast<std::size_t>(truncate));
  return f;
}

TEST(Library, GetKeyInfo) {
  struct Case {
    std::uint32_t index, kind;
    bool withBuffer, result;
    const char* name;
    std::uint32_t count;
  } cases[] = {
      {12, 0x0100, true, true, "12", 99}, {0, 0x0100, true, true, "-", 99},
      {99, 0x0800, true, true, "99", 99}, {100, 0x0100, true, false, "-", 99},
      {1, 0x0900, true, false, "-", 10},  {1, 0x0200, true, false, "-", 99},
      {5, 0, true, true, "5", 99},        {1, 0x10100, true, true, "1", 99},
      {1, 0x0900, false, false, "", 10},  {1, 0x0200, false, true, "", 99},
  };
  // The pair for 0x0200 shows that the buffer changes the result: false with one, true without.
  // 0x10100 behaves like 0x0100 because the upper 16 bits are ignored.
  for (const auto& c : cases) {
    char name[16] = "unchanged";
    std::uint32_t count = 0;
    EXPECT_EQ(GetKeyInfo(c.index, c.kind, c.withBuffer ? name : nullptr, &count), c.result)
        << c.index << "/" << c.kind;
    // The count is expected on refused calls too, since it is written before any check.
    EXPECT_EQ(count, c.count);
    if (c.withBuffer) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST(Library, QueryInfo) {
  Context ctx;
  struct Case {
    std::uint32_t item, value, result;
  } cases[] = {{1, 256, 1}, {1, 512, 1}, {1, 2048, 1}, {1, 2560, 1}, {1, 2304, 0}, {2, 0, 10}, {3, 0, 15},
               {3, 1, 64},  {3, 2, 15},  {3, 3, 0},    {4, 1, 1},    {4, 0, 0},    {5, 9, 1},  {7, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(QueryInfo(ctx, c.item, c.value), c.result) << c.item << "/" << c.value;
  EXPECT_EQ(QueryInfo(ctx, 6, '1'), 1u);
  EXPECT_EQ(ctx.charMode, 1);
  // The code page depends on the system running the test, so only a nonzero value can be expected.
  EXPECT_NE(ctx.codePage, 0);
  EXPECT_EQ(QueryInfo(ctx, 6, '2'), 1u);
  EXPECT_EQ(ctx.charMode, 2);
  // 0x33 is the character '3', which selects no special mode and so resets the 2 set just before.
  EXPECT_EQ(QueryInfo(ctx, 6, 0x33), 1u);
  EXPECT_EQ(ctx.charMode, 0);
}

TEST(Library, ModelDataFilesFromBothPlaces) {
  TempDir dir;
  std::filesystem::create_directories(dir.Root() / "3");
  // The subfolder 3 wins for the first file; the second file lies in the
  // directory itself and replaces paper id 2.
  dir.Write("3/QXm3237a.bin", ModelFile("JJJJ", {{1, 1}, {2, 1}}));
  dir.Write("QXm3237a.bin", ModelFile("", {{9, 9}}));
  dir.Write("QXm3237.bin", ModelFile("EEEE", {{2, 2}, {3, 2}}));
  Context ctx;
  ctx.charMode = 1;
  EXPECT_TRUE(InitializeLibrary(ctx, "init", dir.Root().string()));
  EXPECT_EQ(ctx.charMode, 0);
  EXPECT_EQ(ctx.initString, "init");
  // The first file gives ids 1 and 2; the second replaces 2 and adds 3, which makes three records.
  EXPECT_EQ(ctx.paperTable.Count(), 3);
  EXPECT_EQ(ctx.paperTable.Slot(1)[40], 2);
  // Id 9 exists only in the copy outside the subfolder, which is not opened once the subfolder's
  // copy has been; the lookup therefore ends at index 0.
  EXPECT_EQ(CPaperTable(ctx.paperTable, 9).index, 0);

  // A second initialization starts from scratch.
  std::filesystem::remove(dir.Root() / "QXm3237.bin");
  InitializeLibrary(ctx, "", dir.Root().string());
  // Only the first file is left, so a count of 2 and a default record in slot 2 show that id 3 did
  // not survive.
  EXPECT_EQ(ctx.paperTable.Count(), 2);
  EXPECT_EQ(ctx.paperTable.Slot(2), PaperTable::DefaultRecord());
}

TEST(Library, BrokenModelDataFilesContributeNothing) {
  const std::vector<std::uint8_t> files[] = {
      ModelFile("JJJJ", {{1, 1}}, 1),  // shorter than its count says
      ModelFile("XXXX", {{1, 1}}),     // unknown tag
      {0x1B, 0x69},                    // cut inside the signature
      {},                              // empty
  };
  for (const auto& bytes : files) {
    TempDir dir;
    const std::string path = dir.Write("m.bin", bytes);
    Context ctx;
    // These files can be opened, so the result is true although nothing is merged.
    EXPECT_TRUE(LoadModelDataFile(ctx, path));
    EXPECT_EQ(ctx.paperTable.Count(), 0);
  }
  Context ctx;
  EXPECT_FALSE(LoadModelDataFile(ctx, "/nonexistent/dir/m.bin"));
}

TEST(Library, FontCodes) {
  // The same name is added under two families and the first entry decides, so "Typewriter Mono"
  // gives 3. "Letter Gothic" gives 3 without being in the list, but only in this letter case, and
  // names that are not found give 7.
  FontList fonts;
  fonts.Add(0x30, "Typewriter Mono");
  fonts.Add(0x20, "Plain Sans");
  fonts.Add(0x20, "Typewriter Mono");
  EXPECT_EQ(fonts.FontCode("Helsinki"), 7);
  EXPECT_EQ(fonts.FontCode("Letter Gothic"), 3);
  EXPECT_EQ(fonts.FontCode("letter gothic"), 7);
  EXPECT_EQ(fonts.FontCode("Typewriter Mono"), 3);
  EXPECT_EQ(fonts.FontCode("Plain Sans"), 7);
  EXPECT_EQ(fonts.FontCode("Not Installed"), 7);
  // Three fonts are already listed, so F250 would be entry 254. It falls beyond the limit and gets
  // 7, although its family 0x30 would give 3.
  for (int i = 0; i < 300; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    fonts.Add(0x30, name);
  }
  EXPECT_EQ(fonts.Count(), kFontListMax);
  EXPECT_EQ(fonts.FontCode("F250"), 7);
}

}  // namespace
}  // namespace qx::conv
