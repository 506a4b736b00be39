/*
 * Checks the download writer, the binary file and the byte sum, the first two on real files in a
 * temporary folder. The writer cases call Begin, write the body, pad it where needed, then call
 * Finish, which completes the 128-byte header and reports failure through its result and the
 * Context. A writer whose file is read back lives in an inner block, so it is destroyed before the
 * file is opened again.
 */
#include "download_writer.h"

#include <gtest/gtest.h>

#include <random>

#include "byte_sum.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;

TEST(DownloadWriter, HeaderChecksumLengthTitleAndDatabase) {
  TempDir dir;
  Context ctx;
  const std::string source = dir.Write("My.Label.ltx", "[Template]\nDatabaseFile=Customers.2024.csv\n");
  const std::string path = dir.File("out.xb3");
  {
    CDownloadWriter out(path, true);
    out.Begin();
    // 256 bytes of 0xFF add up to 65280, the 0xFF00 expected at offset 14. The count is already
    // even, so PadToEven must add nothing.
    for (int i = 0; i < 256; ++i) out.WriteByte(0xFF);
    out.PadToEven();
    ASSERT_TRUE(out.Finish(ctx, kTypeTemplate, source));
  }
  auto f = ReadBytes(path);
  ASSERT_EQ(f.size(), 128u + 256u);
  EXPECT_EQ(f[0], 0x90);
  EXPECT_EQ(f[1], 0x80);
  EXPECT_EQ(std::string(f.begin() + 2, f.begin() + 5), "720");
  EXPECT_EQ(testing::Word(f, 6), 256);
  EXPECT_EQ(testing::Word(f, 14), 0xFF00);
  EXPECT_EQ(testing::Dword(f, 16), 256u);
  EXPECT_NE(testing::Dword(f, 20) | testing::Dword(f, 24), 0u);
  // Both names end at the first dot, not the last: My.Label.ltx gives My, and Customers.2024.csv,
  // taken from the text of the source file, gives Customers.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32])), "My");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[48])), "Customers");
  EXPECT_EQ(ctx.lastError, kNoError);
}

TEST(DownloadWriter, OddBodyIsPaddedAndLongTitlesAreCut) {
  TempDir dir;
  Context ctx;
  const std::string source = dir.Write("ABCDEFGHIJKLMNOPQRST", "x");
  const std::string path = dir.File("out.xb3");
  {
    CDownloadWriter out(path, true);
    out.Begin();
    out.WriteByte(1);
    out.PadToEven();
    ASSERT_TRUE(out.Finish(ctx, kTypeDatabase, source));
  }
  auto f = ReadBytes(path);
  EXPECT_EQ(f.size(), 130u);
  // The stored length includes the padding: one byte written and one added make 2.
  EXPECT_EQ(testing::Dword(f, 16), 2u);
  // 14 of the 20 letters fit, in bytes 32 to 45, so byte 46 must be the zero that ends the string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32])), "ABCDEFGHIJKLMN");
  EXPECT_EQ(f[46], 0);
}

TEST(DownloadWriter, UnreadableSourceSetsCode3AndKeepsTheFirstHeader) {
  TempDir dir;
  Context ctx;
  const std::string path = dir.File("out.xb3");
  {
    CDownloadWriter out(path, true);
    out.Begin();
    out.WriteWord(0x1234);
    EXPECT_FALSE(out.Finish(ctx, kTypeBitmap, dir.File("missing.bmp")));
  }
  auto f = ReadBytes(path);
  EXPECT_EQ(ctx.lastError, kFinishFileError);
  EXPECT_EQ(testing::Word(f, 6), 0);  // the header was not rewritten
}

TEST(DownloadWriter, OpeningAnExistingFileReadsItsHeader) {
  TempDir dir;
  Context ctx;
  const std::string path = dir.File("out.xb3");
  {
    CDownloadWriter out(path, true);
    out.Begin();
    out.WriteWord(7);
    ASSERT_TRUE(out.Finish(ctx, kTypeMessageTable, ""));
  }
  CDownloadWriter again(path, false);
  // 2304 is 9 * 256, stored low byte first: 0 at offset 6 and 9 at offset 7.
  EXPECT_EQ(again.Header()[6], 2304 & 0xFF);
  EXPECT_EQ(again.Header()[7], 2304 >> 8);
}

}  // namespace
}  // namespace qx::conv

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;

std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST(BinaryFile, CreatedFileTakesThePathOnlyWhenComplete) {
  TempDir dir;
  const std::string path = dir.Write("out.xb3", "previous");
  {
    CBinaryFile out(path, CBinaryFile::Mode::kCreateReadWrite);
    // Many small records, a rewrite of the start and a read-back.
    for (int i = 0; i < 40000; ++i) out.Write("ab", 2);
    out.Seek(0);
    out.Write("XY", 2);
    char back[4] = {};
    out.Seek(0);
    EXPECT_EQ(out.Read(back, 4), 4u);
    EXPECT_EQ(std::string(back, 4), "XYab");
    // The object already reads back its own new bytes, yet the path must show the old content
    // until Close.
    EXPECT_EQ(Text(ReadBytes(path)), "previous");
    out.Close();
  }
  auto bytes = ReadBytes(path);
  // 40000 records of 2 bytes; the rewrite at the start replaced bytes in place and added none.
  ASSERT_EQ(bytes.size(), 80000u);
  EXPECT_EQ(Text(bytes).substr(0, 6), "XYabab");
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Root())) ++names;
  // Only the finished file may remain, so a working file left in the folder would fail here.
  EXPECT_EQ(names, 1u);

  // Left unclosed (a conversion that stopped on a failure of its own): what
  // was written still takes the path, as an in-place file would have.
  { CBinaryFile out(path, CBinaryFile::Mode::kCreateReadWrite); }
  EXPECT_TRUE(ReadBytes(path).empty());
}

TEST(ByteSum, VectorAndWordFormsAgree) {
  // Every length and start up to a few vectors, and long runs of 0xFF that
  // would overflow narrow lanes.
  std::mt19937 rng(3);
  std::vector<std::uint8_t> bytes(300000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  // The 299000 bytes of 0xFF add up to 76245000, too much for 16 bits but well inside the 32-bit
  // total. The short runs below reach index 97 at most, so they see only random bytes.
  std::fill(bytes.begin() + 1000, bytes.end(), 0xFF);
  for (std::size_t from = 0; from < 20; ++from) {
    for (std::size_t n = 0; n < 80; ++n) {
      std::uint32_t plain = 0;
      for (std::size_t i = 0; i < n; ++i) plain += bytes[from + i];
      ASSERT_EQ(ByteSumWords(&bytes[from], n), plain);
      ASSERT_EQ(ByteSum(&bytes[from], n), plain);
    }
  }
  std::uint32_t plain = 0;
  for (const std::uint8_t b : bytes) plain += b;
  EXPECT_EQ(ByteSumWords(bytes.data(), bytes.size()), plain);
  EXPECT_EQ(ByteSum(bytes.data(), bytes.size()), plain);
}

TEST(BinaryFile, FoldersAreNotFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.Root() / "sub");
  const std::string folder = dir.File("sub");
  for (auto mode :
       {CBinaryFile::Mode::kRead, CBinaryFile::Mode::kReadWrite, CBinaryFile::Mode::kCreateReadWrite}) {
    EXPECT_THROW(CBinaryFile(folder, mode), FileError);
  }
  // The create mode must fail without replacing the folder.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
}  // namespace qx::conv
