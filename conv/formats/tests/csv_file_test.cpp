#include "csv_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "csv_records.h"
#include "csv_reference.h"
#include "errors.h"

namespace qx::conv {
namespace {

using namespace std::string_literals;
using testing::CsvRecords;
using testing::CsvRecordsSink;
using testing::ParseRecords;

struct SplitCase {
  const char* name;
  std::string input;
  std::vector<std::string> fields;
  std::int32_t rows;
  std::int32_t fieldsPerRow;
};

// By name: GoogleTest would otherwise print the case's bytes, the unused
// ones of the strings' inline buffers included.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class CsvSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CsvSplit, FieldsRowsAndWidth) {
  const SplitCase& c = GetParam();
  CsvRecordsSink sink;
  CCsvFile csv;
  csv.Parse(c.input, sink);
  EXPECT_EQ(sink.records.fields, c.fields);
  EXPECT_EQ(csv.Rows(), c.rows);
  EXPECT_EQ(csv.FieldsPerRow(), c.fieldsPerRow);
  EXPECT_FALSE(csv.Failed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvSplit,
    ::testing::Values(SplitCase{"TwoRows", "A,1\nB,2\n", {"A", "1", "B", "2"}, 2, 2},
                      SplitCase{"CrLfIsOneLineFeed", "A,1\r\nB,2\r\n", {"A", "1", "B", "2"}, 2, 2},
                      SplitCase{"LoneCrStays", "A\r,1\rx\n", {"A\r", "1\rx"}, 1, 2},
                      SplitCase{"NoFinalLineFeed", "A,1\nB,2", {"A", "1", "B", "2"}, 2, 2},
                      SplitCase{"DoubledQuote", "\"x\"\"y\",z\n", {"x\"y", "z"}, 1, 2},
                      SplitCase{"EmptyQuoted", "\"\",a\n", {"", "a"}, 1, 2},
                      SplitCase{"QuotedLastField", "a,\"b\"\n", {"a", "b"}, 1, 2},
                      SplitCase{"MultiLineField", "\"a\nb\",c\nd,e\n", {"a\nb", "c", "d", "e"}, 2, 2},
                      SplitCase{"TextAfterClosingQuoteLost", "\"ab\"cd,e\n", {"ab", "e"}, 1, 2},
                      SplitCase{"QuoteInsideUnquotedFieldOpens", "ab\"c,d\"e,f\n", {"c,d", "f"}, 1, 2},
                      SplitCase{"BlankLineIsOneEmptyField", "A,1\n\nB,2\n", {"A", "1", "", "B", "2"}, 3, 2},
                      SplitCase{"TrailingComma", "A,\n", {"A", ""}, 1, 2},
                      SplitCase{"TemplateLineStops", "A,1\n[Template]\nB,2\n", {"A", "1"}, 1, 2},
                      SplitCase{"TemplateWithCommaIsData", "[Template],x\n", {"[Template]", "x"}, 1, 2},
                      SplitCase{"UnterminatedQuoteDropsRest", "A,\"bc\nD,E\n", {"A"}, 1, 1},
                      SplitCase{"TripleQuoteUnterminated", "\"\"\"\n", {}, 1, 0},
                      SplitCase{"ZeroBytesKept", "A\0B,1\n"s, {"A\0B"s, "1"}, 1, 2},
                      SplitCase{"Empty", "", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvFile, LongLinesArriveInPiecesOf8191) {
  // A piece holds at most 8191 characters, its line feed included; a piece
  // with an even quote count ends the logical line.
  struct Case {
    std::size_t length;
    std::vector<std::size_t> rows;  // length of each row's single field
  } cases[] = {
      {8190, {8190}},
      {8191, {8191, 0}},
      {20000, {8191, 8191, 20000 - 2 * 8191}},
  };
  for (const auto& c : cases) {
    const CsvRecords read = ParseRecords(std::string(c.length, 'a') + "\n");
    ASSERT_EQ(read.rows, static_cast<std::int32_t>(c.rows.size())) << c.length;
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(read.fields[r].size(), c.rows[r]) << c.length;
  }
  // Inside quotes the pieces join into one field.
  const CsvRecords quoted = ParseRecords("\"" + std::string(20000, 'q') + "\",z\n");
  EXPECT_EQ(quoted.rows, 1);
  EXPECT_EQ(quoted.fields, (std::vector<std::string>{std::string(20000, 'q'), "z"}));
}

TEST(CsvFile, CrLfSplitAcrossReadBlocks) {
  // The file is read in 64 KiB blocks; a CR LF pair straddling two blocks is
  // still one line feed.
  std::string text = "a,bbb\r\n";
  for (int i = 0; i < 13106; ++i) text += "a,b\r\n";
  text += "z,w\r\n";
  ASSERT_EQ(text.substr(65535, 2), "\r\n");
  const CsvRecords read = ParseRecords(text);
  ASSERT_EQ(read.rows, 13108);
  for (const std::string& field : read.fields) ASSERT_EQ(field.find('\r'), std::string::npos);
  EXPECT_EQ(read.fields.back(), "w");
}

TEST(CsvFile, HundredThousandFields) {
  // Without quotes a 200001-character line is 25 pieces, each its own row
  // split on its own: every comma ends a field, every piece ends one more.
  std::string line;
  for (int i = 0; i < 100000; ++i) line += "d,";
  line += "\n";
  const CsvRecords pieces = ParseRecords(line);
  EXPECT_EQ(pieces.rows, 25);
  EXPECT_EQ(pieces.fieldsPerRow, 4096);
  EXPECT_EQ(pieces.fields.size(), 100000u + 25u);

  // A quoted field straddling every piece boundary keeps the quote count odd
  // there, so the pieces join into one row of 100000 fields.
  std::string joined;
  std::size_t fields = 0;
  while (fields < 99999) {
    const std::size_t next = (joined.size() / CCsvFile::kMaxPiece + 1) * CCsvFile::kMaxPiece;
    joined += next - joined.size() < 12 ? "\"qqqqqqqqqqqqqqqqqqqqqqqq\"," : "d,";
    ++fields;
  }
  joined += "z\n";
  const CsvRecords one = ParseRecords(joined);
  EXPECT_EQ(one.rows, 1);
  EXPECT_EQ(one.fieldsPerRow, 100000);
  EXPECT_EQ(one.fields.back(), "z");
}

TEST(CsvFile, ReadsFilesAndReportsMissingOnes) {
  const auto dir = std::filesystem::temp_directory_path() / "qx_csv_file_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "db.csv").string();
  { std::ofstream(path, std::ios::binary) << "Code,Name\r\n1,\"a\r\nb\"\r\n"; }
  CsvRecordsSink sink;
  CCsvFile csv;
  EXPECT_TRUE(csv.Read(path, sink));
  EXPECT_EQ(sink.records.fields, (std::vector<std::string>{"Code", "Name", "1", "a\nb"}));
  EXPECT_EQ(csv.Path(), path);

  CsvRecordsSink none;
  CCsvFile missing;
  EXPECT_FALSE(missing.Read((dir / "missing.csv").string(), none));
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.Rows(), 0);
  EXPECT_TRUE(none.records.fields.empty());
  std::filesystem::remove_all(dir);
}

TEST(CsvFile, AFailedReadKeepsTheFinishedLinesOnly) {
  // The read after the last byte fails: the unfinished last line is lost,
  // whatever the blocks the bytes came in.
  for (const std::size_t block : {std::size_t{1}, std::size_t{5}, CCsvFile::kReadBlock}) {
    CCsvBytesInput input("A,1\nB,\"2\n3\"\nC,4", block, true);
    CsvRecordsSink sink;
    CCsvFile csv;
    EXPECT_FALSE(csv.Read(input, sink));
    EXPECT_TRUE(csv.Failed());
    EXPECT_EQ(sink.records.fields, (std::vector<std::string>{"A", "1", "B", "2\n3"})) << block;
    EXPECT_EQ(csv.Rows(), 2);
  }
}

// Stops after `lines` lines, or throws a file error of its own there.
class StoppingSink final : public ICsvSink {
 public:
  StoppingSink(int lines, bool fail) : lines_(lines), fail_(fail) {}
  bool Line(const CCsvFile&, std::span<const std::string_view>) override {
    if (++seen_ < lines_) return true;
    if (fail_) throw FileError("cannot write");
    return false;
  }
  int seen_ = 0;

 private:
  int lines_;
  bool fail_;
};

TEST(CsvFile, TheSinkEndsTheReadingAndItsFailuresAreItsOwn) {
  const std::string text = "a\nb\nc\nd\n";
  StoppingSink stop(2, false);
  CCsvBytesInput bytes(text, 1);
  CCsvFile csv;
  EXPECT_TRUE(csv.Read(bytes, stop));
  EXPECT_EQ(stop.seen_, 2);
  EXPECT_EQ(csv.Rows(), 2);
  // A failure of the sink is not a read failure: it reaches the caller.
  StoppingSink fail(3, true);
  CCsvBytesInput input(text);
  EXPECT_THROW(csv.Read(input, fail), FileError);
}

TEST(CsvFile, LinesLongerThanTheWindowAndAcrossItsEdges) {
  // A quoted field three windows long, between short lines that fall on
  // every side of the window's edges.
  std::string text;
  for (int i = 0; text.size() < CCsvFile::kWindow - 3; ++i) text += "k" + std::to_string(i) + ",v\r\n";
  const std::string big(3 * CCsvFile::kWindow, 'q');
  text += "x,\"" + big + "\"\r\ny,z\r\n";
  for (int i = 0; text.size() < 6 * CCsvFile::kWindow; ++i) text += "m" + std::to_string(i) + ",\"w\"\r\n";
  const CsvRecords whole = testing::ReferenceCsv(text);
  for (const std::size_t block : {std::size_t{4093}, std::size_t{8192}, CCsvFile::kReadBlock})
    ASSERT_EQ(ParseRecords(text, block), whole) << block;
  ASSERT_GT(whole.fields.size(), 4u);
  const auto at = std::find(whole.fields.begin(), whole.fields.end(), big);
  ASSERT_NE(at, whole.fields.end());
  EXPECT_EQ(at[-1], "x");
  EXPECT_EQ(at[1], "y");
  EXPECT_EQ(whole.fields.back(), "w");
}

}  // namespace
}  // namespace qx::conv
