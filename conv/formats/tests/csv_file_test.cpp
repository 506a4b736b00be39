#include "csv_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace qx::conv {
namespace {

using namespace std::string_literals;

std::vector<std::string> AllFields(const CCsvFile& csv) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < csv.FieldCount(); ++i) out.emplace_back(csv.Field(i));
  return out;
}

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
  CCsvFile csv;
  csv.Parse(c.input);
  EXPECT_EQ(AllFields(csv), c.fields);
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

TEST(CsvFile, RaggedRowsShiftAndReadEmptyPastTheEnd) {
  CCsvFile csv;
  csv.Parse("A,1,x\nB\nC,3,y\n");
  ASSERT_EQ(csv.FieldsPerRow(), 3);
  ASSERT_EQ(csv.Rows(), 3);
  EXPECT_EQ(csv.RowField(1, 0), "B");
  EXPECT_EQ(csv.RowField(1, 1), "C");
  EXPECT_EQ(csv.RowField(2, 0), "y");
  EXPECT_EQ(csv.RowField(2, 1), "");
  EXPECT_EQ(csv.RowField(1000000, 99), "");
}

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
    CCsvFile csv;
    csv.Parse(std::string(c.length, 'a') + "\n");
    ASSERT_EQ(csv.Rows(), static_cast<std::int32_t>(c.rows.size())) << c.length;
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(csv.Field(r).size(), c.rows[r]) << c.length;
  }
  // Inside quotes the pieces join into one field.
  CCsvFile quoted;
  quoted.Parse("\"" + std::string(20000, 'q') + "\",z\n");
  EXPECT_EQ(quoted.Rows(), 1);
  EXPECT_EQ(quoted.Field(0).size(), 20000u);
  EXPECT_EQ(quoted.Field(1), "z");
}

TEST(CsvFile, CrLfSplitAcrossReadBlocks) {
  // The file is read in 64 KiB blocks; a CR LF pair straddling two blocks is
  // still one line feed.
  std::string text = "a,bbb\r\n";
  for (int i = 0; i < 13106; ++i) text += "a,b\r\n";
  text += "z,w\r\n";
  ASSERT_EQ(text.substr(65535, 2), "\r\n");
  CCsvFile csv;
  csv.Parse(text);
  ASSERT_EQ(csv.Rows(), 13108);
  for (std::size_t i = 0; i < csv.FieldCount(); ++i) ASSERT_EQ(csv.Field(i).find('\r'), std::string::npos);
  EXPECT_EQ(csv.RowField(13107, 1), "w");
}

TEST(CsvFile, HundredThousandFields) {
  // Without quotes a 200001-character line is 25 pieces, each its own row
  // split on its own: every comma ends a field, every piece ends one more.
  std::string line;
  for (int i = 0; i < 100000; ++i) line += "d,";
  line += "\n";
  CCsvFile csv;
  csv.Parse(line);
  EXPECT_EQ(csv.Rows(), 25);
  EXPECT_EQ(csv.FieldsPerRow(), 4096);
  EXPECT_EQ(csv.FieldCount(), 100000u + 25u);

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
  csv.Parse(joined);
  EXPECT_EQ(csv.Rows(), 1);
  EXPECT_EQ(csv.FieldsPerRow(), 100000);
  EXPECT_EQ(csv.Field(99999), "z");
}

TEST(CsvFile, FindColumnInFirstRow) {
  CCsvFile csv;
  csv.Parse("Code,Name,Price,Name\nName,x,y,z\n");
  EXPECT_EQ(csv.FindColumn("Name"), 1);
  EXPECT_EQ(csv.FindColumn("Price"), 2);
  EXPECT_EQ(csv.FindColumn("name"), -1);
  EXPECT_EQ(csv.FindColumn("x"), -1);  // second row
}

TEST(CsvFile, ReadsFilesAndReportsMissingOnes) {
  const auto dir = std::filesystem::temp_directory_path() / "qx_csv_file_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "db.csv").string();
  { std::ofstream(path, std::ios::binary) << "Code,Name\r\n1,\"a\r\nb\"\r\n"; }
  CCsvFile csv;
  EXPECT_TRUE(csv.Read(path));
  EXPECT_EQ(AllFields(csv), (std::vector<std::string>{"Code", "Name", "1", "a\nb"}));
  EXPECT_EQ(csv.Path(), path);

  CCsvFile missing;
  EXPECT_FALSE(missing.Read((dir / "missing.csv").string()));
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.Rows(), 0);
  EXPECT_EQ(missing.FindColumn("Code"), -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qx::conv
