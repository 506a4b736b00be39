/*
 * Checks ConvertCsv by reading the finished download file back byte by byte. The tests share one
 * layout: a 128-byte header with type, checksum, size, source time and names, then a body that
 * starts with the code page, row count, field count and conversion time. They cover a small
 * database in full, the padding at the end, sources that cannot be read, and the "[Template]"
 * section that ends the data and names a database.
 */
#include <gtest/gtest.h>

#include "database_body.h"
#include "drivers.h"
#include "qx/platform/files.h"
#include "qx/platform/system_info.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::Dword;
using testing::ReadBytes;
using testing::TempDir;
using testing::Word;
using Bytes = std::vector<std::uint8_t>;

// Returns a fixed-size header field up to its first zero byte; a field without one comes back
// whole, because find then yields npos.
std::string HeaderText(const Bytes& f, std::size_t at, std::size_t size) {
  std::string s(f.begin() + static_cast<std::ptrdiff_t>(at),
                f.begin() + static_cast<std::ptrdiff_t>(at + size));
  return s.substr(0, s.find('\0'));
}

TEST(CsvDriver, TwoRowDatabase) {
  TempDir dir;
  const std::string csv = dir.Write("Shelf.data.csv", "A,1\r\nB,2\r\n");
  Context ctx;
  ctx.codePage = 932;  // stored by QueryInfo; the body uses the system's code page
  ctx.lastError = kBarcodeLength;
  // The body stores the time of conversion, which cannot be known exactly, so it is bracketed by
  // two clock readings.
  const std::uint64_t before = CurrentLocalFileTime();
  ASSERT_TRUE(ConvertCsv(ctx, csv, dir.File("db.xb3")));
  const std::uint64_t after = CurrentLocalFileTime();
  EXPECT_EQ(ctx.lastError, kNoError);

  const Bytes f = ReadBytes(dir.File("db.xb3"));
  // 44 = 18 bytes of fixed fields + 2 column entries of 8 bytes + 2 data entries of 5 bytes.
  ASSERT_EQ(f.size(), 128u + 44u);
  EXPECT_EQ(HeaderText(f, 0, 5),
            "\x90\x80"
            "720");
  EXPECT_EQ(Word(f, 6), kTypeDatabase);
  EXPECT_EQ(Dword(f, 16), 44u);
  std::uint32_t sum = 0;
  for (std::size_t i = 128; i < f.size(); ++i) sum += f[i];
  EXPECT_EQ(Word(f, 14), sum & 0xFFFF);
  // File times are stored as two 32-bit halves, the low half first.
  const std::uint64_t sourceTime = Dword(f, 20) | (std::uint64_t{Dword(f, 24)} << 32);
  EXPECT_EQ(sourceTime, FileLastWriteTime(csv).value());
  EXPECT_EQ(HeaderText(f, 32, 15), "Shelf");
  EXPECT_EQ(HeaderText(f, 48, 80), "");

  EXPECT_EQ(Word(f, 128), AnsiCodePage());
  EXPECT_EQ(Word(f, 130), 2);
  EXPECT_EQ(Word(f, 132), 2);
  const std::uint64_t converted = Dword(f, 134) | (std::uint64_t{Dword(f, 138)} << 32);
  EXPECT_GE(converted, before);
  EXPECT_LE(converted, after);
  // From offset 142: the size of the column entries (0x10 = 2 * 8), then for each row its key,
  // 0x09, a 4-byte offset and 0x0E 0xF0. The offsets 0 and 5 point into the data that follows,
  // where each entry is key, 0x09, value, 0x0E 0xF0, five bytes in all.
  const Bytes rest(f.begin() + 142, f.end());
  EXPECT_EQ(rest,
            (Bytes{0x10, 0, 0, 0,    0x41, 0x09, 0,    0,    0,    0,    0x0E, 0xF0, 0x42, 0x09, 5,
                   0,    0, 0, 0x0E, 0xF0, 0x41, 0x09, 0x31, 0x0E, 0xF0, 0x42, 0x09, 0x32, 0x0E, 0xF0}));
}

TEST(CsvDriver, PaddingOfLengthsAtMultiplesOf256) {
  // One row "K,V": body = 28 + 2 * |K| + |V|; with |K| = 100 the file is
  // 356 + |V| bytes before padding. The multiple-of-256 test looks at the
  // length before the odd-length byte.
  struct Case {
    std::size_t valueLength;
    std::size_t fileLength;
  } cases[] = {{154, 510}, {155, 512}, {156, 514}, {157, 514}, {411, 768}, {412, 770}};
  TempDir dir;
  // With 155 the length is 511, which gets one byte and ends at 512. With 156 it is already 512, a
  // multiple of 256, and two bytes make it 514. With 157 it is 513 and one byte gives 514 as well.
  for (const Case& c : cases) {
    const std::string csv =
        dir.Write("pad.csv", std::string(100, 'k') + "," + std::string(c.valueLength, 'v'));
    Context ctx;
    ASSERT_TRUE(ConvertCsv(ctx, csv, dir.File("pad.xb3")));
    const Bytes f = ReadBytes(dir.File("pad.xb3"));
    EXPECT_EQ(f.size(), c.fileLength) << c.valueLength;
    // The size field in the header counts the padding too.
    EXPECT_EQ(Dword(f, 16), c.fileLength - 128) << c.valueLength;
    EXPECT_TRUE(std::all_of(f.begin() + 356 + static_cast<std::ptrdiff_t>(c.valueLength), f.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(CsvDriver, UnreadableCsvWritesAnEmptyDatabase) {
  TempDir dir;
  // A folder with a CSV name exists but cannot be read as a file, unlike the missing one.
  std::filesystem::create_directories(dir.Root() / "folder.csv");
  for (const std::string& name : std::vector<std::string>{"missing.csv", "folder.csv"}) {
    Context ctx;
    EXPECT_FALSE(ConvertCsv(ctx, dir.File(name), dir.File("db.xb3"))) << name;
    EXPECT_EQ(ctx.lastError, kCsvUnreadable) << name;
    const Bytes f = ReadBytes(dir.File("db.xb3"));
    // The 18 bytes are the fixed fields alone: code page, rows and fields at 2 bytes each, the
    // time at 8 and the size of the column entries at 4.
    ASSERT_EQ(f.size(), 128u + 18u) << name;
    EXPECT_EQ(Word(f, 6), kTypeDatabase);
    EXPECT_EQ(Dword(f, 16), 18u);
    EXPECT_EQ(HeaderText(f, 32, 15), name.substr(0, name.find('.')));
    EXPECT_EQ(testing::Words(f, 130, 2), (std::vector<std::uint16_t>{0, 0}));  // R, F
    EXPECT_EQ(Dword(f, 142), 0u);                                              // S
  }
  Context ctx;
  // Source and output both fail here, and the error for the output is the one reported.
  EXPECT_FALSE(ConvertCsv(ctx, dir.File("missing.csv"), dir.File("no/such/folder/db.xb3")));
  EXPECT_EQ(ctx.lastError, kGeneralFailure);
}

TEST(CsvDriver, TemplateSectionEndsDataAndNamesTheDatabase) {
  TempDir dir;
  struct Case {
    std::string text;
    std::uint16_t rows;
    std::string database;
  } cases[] = {
      {"A,1\r\n[Template]\r\nDatabaseFile=names.v2.csv\r\nB,2\r\n", 1, "names"},
      // Only "[Template]" in this letter case ends the data.
      {"A,1\r\n[TEMPLATE]\r\n  databasefile = \"other\"\r\n", 3, "other"},
      {"A,1\r\nB,DatabaseFile=x\r\n", 2, ""},
      // The key straddles two 64 KiB blocks of the file.
      {[] {
         // Each row is 5 bytes, so the loop stops at exactly 65000 bytes and 13000 rows. The
         // spaces then fill up to offset 65531, which leaves the first 5 characters of the key in
         // the first block and the rest in the second.
         std::string t;
         while (t.size() < 65000) t += "A,1\r\n";
         t += "[Template]\r\n";
         return t + std::string(65536 - 5 - t.size(), ' ') + "DatabaseFile=big.csv\r\n";
       }(),
       13000, "big"},
      // In the middle of a long file, in any letter case.
      {std::string(5000, ' ') + "\r\n[Template]\r\ndataBASEfile=mid.csv\r\n" + std::string(5000, 'x'), 1,
       "mid"},
  };
  for (const Case& c : cases) {
    const std::string csv = dir.Write("db.csv", c.text);
    Context ctx;
    ASSERT_TRUE(ConvertCsv(ctx, csv, dir.File("db.xb3")));
    const Bytes f = ReadBytes(dir.File("db.xb3"));
    // In the "[TEMPLATE]" case the section line and the key line count as data, which makes 3
    // rows, yet the key is still found.
    EXPECT_EQ(Word(f, 130), c.rows) << c.text;
    // The name is cut at its first dot, so "names.v2.csv" gives "names"; a key that does not start
    // its line gives no name.
    EXPECT_EQ(HeaderText(f, 48, 80), c.database) << c.text;
    EXPECT_EQ(HeaderText(f, 32, 15), "db");
    EXPECT_EQ(Dword(f, 20) | (std::uint64_t{Dword(f, 24)} << 32), FileLastWriteTime(csv).value());
  }
}

}  // namespace
}  // namespace qx::conv
