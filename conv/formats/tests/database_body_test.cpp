#include "database_body.h"

#include <gtest/gtest.h>

#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// The body bytes (after the 128-byte header) written for `csvText`; the
// sum the writer reports must be theirs.
Bytes Body(const std::string& csvText, std::uint16_t codePage = 1252, std::uint64_t time = 0) {
  TempDir dir;
  CCsvFile csv;
  CDatabaseBody body;
  csv.Parse(csvText, body);
  std::uint32_t reported = 0;
  {
    CDownloadWriter writer(dir.File("db.xb3"), true);
    reported = body.Write(csv, writer, codePage, time);
    writer.Close();
  }
  Bytes file = ReadBytes(dir.File("db.xb3"));
  Bytes bytes(file.begin() + 128, file.end());
  std::uint32_t sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  EXPECT_EQ(reported, sum);
  return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(DatabaseBody, TwoRowsWorkedExample) {
  const Bytes body = Body("A,1\nB,2\n", 1250, 0x0102030405060708ULL);
  const Bytes expected = Cat({
      {0xE2, 0x04, 0x02, 0x00, 0x02, 0x00},              // code page 1250, R = 2, F = 2
      {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},  // time, low word first
      {0x10, 0x00, 0x00, 0x00},                          // S = 16
      {0x41, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0E, 0xF0},  // key A, offset 0
      {0x42, 0x09, 0x05, 0x00, 0x00, 0x00, 0x0E, 0xF0},  // key B, offset 5
      {0x41, 0x09, 0x31, 0x0E, 0xF0, 0x42, 0x09, 0x32, 0x0E, 0xF0},
  });
  EXPECT_EQ(body, expected);
}

TEST(DatabaseBody, KeysAndRecordsOfLineBreaksAndZeroBytes) {
  // Keys stop at the first line break or zero byte; a field's first line
  // break becomes a line feed when it is a CR; fields stop at a zero byte.
  using namespace std::string_literals;
  const Bytes body = Body("\"k\re\ny\",\"a\rb\rc\"\n\"z\0q\",\"d\ne\rf\"\n"s);
  const Bytes expected = Cat({
      {0xE4, 0x04, 0x02, 0x00, 0x02, 0x00},
      Bytes(8, 0),
      {0x10, 0x00, 0x00, 0x00},  // S = 8 + 8
      Text("k"),
      {0x09, 0, 0, 0, 0, 0x0E, 0xF0},
      Text("z"),
      {0x09, 13, 0, 0, 0, 0x0E, 0xF0},
      Text("k\ne\ny\ta\nb\rc"),
      {0x0E, 0xF0},
      Text("z\td\ne\rf"),
      {0x0E, 0xF0},
  });
  EXPECT_EQ(body, expected);
}

TEST(DatabaseBody, RaggedRowsFollowTheFirstLinesWidth) {
  // Rows are groups of three fields; the short second line pulls the third
  // line's fields forward and the last row runs past the list (empty).
  const Bytes body = Body("a,b,c\nd\ne,f,g\n");
  const Bytes expected = Cat({
      {0xE4, 0x04, 0x03, 0x00, 0x03, 0x00},
      Bytes(8, 0),
      {0x18, 0x00, 0x00, 0x00},
      Text("a"),
      {0x09, 0, 0, 0, 0, 0x0E, 0xF0},
      Text("d"),
      {0x09, 7, 0, 0, 0, 0x0E, 0xF0},
      Text("g"),
      {0x09, 14, 0, 0, 0, 0x0E, 0xF0},
      Text("a\tb\tc"),
      {0x0E, 0xF0},
      Text("d\te\tf"),
      {0x0E, 0xF0},
      Text("g\t\t"),
      {0x0E, 0xF0},
  });
  EXPECT_EQ(body, expected);
}

TEST(DatabaseBody, NoRowsAndNoFields) {
  const Bytes empty = Body("");
  EXPECT_EQ(empty, Cat({{0xE4, 0x04, 0, 0, 0, 0}, Bytes(8, 0), {0, 0, 0, 0}}));
  // A single unterminated quote: one row without fields.
  const Bytes noFields = Body("\"abc\n");
  EXPECT_EQ(noFields, Cat({{0xE4, 0x04, 1, 0, 0, 0},
                           Bytes(8, 0),
                           {7, 0, 0, 0},
                           {0x09, 0, 0, 0, 0, 0x0E, 0xF0},
                           {0x0E, 0xF0}}));
}

TEST(DatabaseBody, RowsAndFieldsAreCapped) {
  std::string wide;
  for (int i = 0; i < 101; ++i) {
    if (i > 0) wide += ',';
    wide += std::to_string(i);
  }
  wide += "\n";
  std::string csv = wide + wide;
  for (int i = 0; i < 65000; ++i) csv += "k\n";
  const Bytes body = Body(csv);
  EXPECT_EQ(testing::Word(body, 2), 65000);  // 65002 rows read
  EXPECT_EQ(testing::Word(body, 4), 100);    // 101 fields per row
  // Row 1 starts at field 101 (uncapped width) and holds fields 0..99.
  const std::uint32_t s = testing::Dword(body, 14);
  const std::size_t rows = 18 + s;
  std::string firstRecord;
  for (int i = 0; i < 100; ++i) {
    if (i > 0) firstRecord += '\t';
    firstRecord += std::to_string(i);
  }
  const std::string area(body.begin() + static_cast<std::ptrdiff_t>(rows), body.end());
  EXPECT_EQ(area.substr(0, firstRecord.size() + 2), firstRecord + "\x0E\xF0");
  EXPECT_EQ(area.substr(firstRecord.size() + 2, firstRecord.size()), firstRecord);
}

TEST(DatabaseBody, RecordsOverManyBlocksAndGroupsPastTheLastLine) {
  // Two fields per row from the first line, three on every later one: the
  // groups outrun the lines, and only as many rows as lines are written.
  // The records fill several of the blocks they are gathered in.
  std::string csv = "a,b\n";
  std::vector<std::string> flat = {"a", "b"};
  for (int line = 0; line < 900; ++line) {
    for (int f = 0; f < 3; ++f) {
      flat.push_back(std::string(333 + (line * 7 + f) % 50, static_cast<char>('c' + f)));
      csv += (f > 0 ? "," : "") + flat.back();
    }
    csv += "\n";
  }
  const Bytes body = Body(csv);
  ASSERT_EQ(testing::Word(body, 2), 901);
  Bytes records;
  for (std::size_t r = 0; r < 901; ++r)
    records = Cat({records, Text(flat[2 * r] + "\t" + flat[2 * r + 1]), {0x0E, 0xF0}});
  ASSERT_GT(records.size(), std::size_t{2} << 18);
  EXPECT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(records.size()), body.end()), records);
}

TEST(DatabaseBody, AFailedReadWritesTheRowsReadBefore) {
  TempDir dir;
  CCsvBytesInput input("A,1\nB,2\nC,", CCsvFile::kReadBlock, true);
  CCsvFile csv;
  CDatabaseBody body;
  EXPECT_FALSE(csv.Read(input, body));
  {
    CDownloadWriter writer(dir.File("db.xb3"), true);
    body.Write(csv, writer, 1252, 0);
    writer.Close();
  }
  const Bytes file = ReadBytes(dir.File("db.xb3"));
  EXPECT_EQ(testing::Word(file, 130), 2);  // R
  EXPECT_EQ(Bytes(file.end() - 10, file.end()), Text("A\t1\x0E\xF0"
                                                     "B\t2\x0E\xF0"));
}

}  // namespace
}  // namespace qx::conv
