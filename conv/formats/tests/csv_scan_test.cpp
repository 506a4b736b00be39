// The fast CSV reader against a plain one, and the vector searches against
// their word-at-a-time twins.
#include "csv_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "csv_file.h"
#include "csv_reference.h"
#include "qx/testing/conv_util.h"
#include "qx/testing/source_dir.h"

namespace qx::conv {
namespace {

using testing::CsvRecords;
using testing::CsvRecordsSink;
using testing::ParseRecords;
using testing::ReferenceCsv;

// Pieces the generator strings together: separators, quotes, every line
// end, zero bytes, the stop line, and text of code pages 1252 (accented
// letters) and 932 (double-byte characters, one with a trail byte 0x5C).
const std::vector<std::string>& Atoms() {
  static const std::vector<std::string> atoms = {
      "a",         "bc",       "Zy 9",
      ",",         ",",        "\"",
      "\"\"",      "\n",       "\r\n",
      "\r",        "\r\r\n",   std::string(1, '\0'),
      "\xE9t\xE9", "\xFC",     "\x82\xA0\x82\xA2",
      "\x83\x5C",  "\x81\x40", "[Template]",
      "\t",        "\"x,y\"",  "\"\",",
  };
  return atoms;
}

std::string RandomCsv(std::mt19937& rng) {
  std::string text;
  const auto& atoms = Atoms();
  std::uniform_int_distribution<std::size_t> pick(0, atoms.size() - 1);
  switch (rng() % 4) {
    case 0: {  // anything
      const std::size_t n = rng() % 400;
      for (std::size_t i = 0; i < n; ++i) text += atoms[pick(rng)];
      break;
    }
    case 1: {  // rows of plain and quoted fields, empty ones among them
      const std::size_t rows = 1 + rng() % 40;
      const char* ends[] = {"\n", "\r\n", "\r", "\r\n"};
      for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t fields = 1 + rng() % 6;
        for (std::size_t f = 0; f < fields; ++f) {
          if (f > 0) text += ',';
          const bool quoted = rng() % 3 == 0;
          if (quoted) text += '"';
          const std::size_t n = rng() % 6;
          for (std::size_t i = 0; i < n; ++i) {
            const std::string& a = atoms[pick(rng)];
            text += quoted && a == "\"" ? "\"\"" : a;
          }
          if (quoted) text += '"';
        }
        text += ends[rng() % 4];
      }
      break;
    }
    default: {  // lines around the piece length, quotes and CRs near the cut
      const std::size_t lines = 1 + rng() % 3;
      for (std::size_t l = 0; l < lines; ++l) {
        const std::size_t n =
            CCsvFile::kMaxPiece - 3 + rng() % 6 + (rng() % 4 == 0 ? CCsvFile::kMaxPiece : 0);
        std::string line(n, 'x');
        for (std::size_t i = 0; i < n / 50; ++i) line[rng() % n] = ",\"\r"[rng() % 3];
        if (rng() % 2 == 0) line[n - 1 - rng() % 3] = '\r';
        text += line;
        text += (rng() % 2 == 0) ? "\r\n" : "\n";
      }
      break;
    }
  }
  return text;
}

void ExpectSameAsReference(const std::string& text, const std::string& what) {
  const CsvRecords expected = ReferenceCsv(text);
  for (const std::size_t block : {CCsvFile::kReadBlock, std::size_t{1}, std::size_t{7}, std::size_t{8192}})
    ASSERT_EQ(ParseRecords(text, block), expected) << what << ", blocks of " << block;
}

TEST(CsvScanner, MatchesThePlainReaderOnGeneratedFiles) {
  std::mt19937 rng(20);
  for (int i = 0; i < 600; ++i) {
    const std::string text = RandomCsv(rng);
    ExpectSameAsReference(text, "generated file " + std::to_string(i));
  }
}

TEST(CsvScanner, MatchesThePlainReaderOnFilesOfManyWindows) {
  // Generated files strung together into one of several windows, so lines
  // of every kind straddle the window's edges.
  std::mt19937 rng(21);
  std::string text;
  while (text.size() < 5 * CCsvFile::kWindow / 2) {
    std::string part = RandomCsv(rng);
    // "[Template]" would end the data early.
    for (std::size_t at; (at = part.find("[Template]")) != std::string::npos;) part.erase(at, 1);
    // An even quote count, so the parts do not all join into a few lines.
    if (std::count(part.begin(), part.end(), '"') % 2 != 0) part += '"';
    text += part;
    text += '\n';
  }
  const CsvRecords expected = ReferenceCsv(text);
  ASSERT_GT(expected.rows, 500);
  for (const std::size_t block : {CCsvFile::kReadBlock, std::size_t{7}, std::size_t{8192}, std::size_t{65535}})
    ASSERT_EQ(ParseRecords(text, block), expected) << "blocks of " << block;
}

TEST(CsvScanner, MatchesThePlainReaderOnTheFuzzCorpus) {
  const std::filesystem::path dir =
      std::filesystem::path(QX_SOURCE_DIR) / "conv/formats/fuzz/corpus/csv_fuzzer";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ExpectSameAsReference(text, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(CsvScanner, MatchesThePlainReaderAtTheLimitsOfTheDatabase) {
  // More rows and fields than a database body holds, read from a file.
  std::string text;
  for (int c = 0; c <= 100; ++c) text += (c > 0 ? ",h" : "h") + std::to_string(c);
  text += "\r\n";
  for (int r = 0; r < 65001; ++r) text += std::to_string(r) + ",\"v\"\"" + std::to_string(r % 7) + "\"\r\n";
  testing::TempDir dir;
  CsvRecordsSink sink;
  CCsvFile csv;
  ASSERT_TRUE(csv.Read(dir.Write("limits.csv", text), sink));
  EXPECT_EQ(testing::Records(sink, csv), ReferenceCsv(text));
  EXPECT_EQ(csv.Rows(), 65002);
  EXPECT_EQ(csv.FieldsPerRow(), 101);
}

TEST(CsvScanner, VectorAndWordSearchesAgree) {
  // Every start and length over a buffer of the bytes searched for, and
  // their neighbours in value, between runs of plain bytes.
  std::mt19937 rng(7);
  const char special[] = {',', '"', '\n', '\r', '+', '!', '\x0B', '\x0C', '#', '\xAC', '\xA2', '\x8A', '\0'};
  for (int round = 0; round < 200; ++round) {
    std::string buffer(96, 'a');
    for (std::size_t i = 0; i < buffer.size(); ++i)
      if (rng() % 6 == 0) buffer[i] = special[rng() % sizeof special];
    const char* base = buffer.data();
    for (std::size_t from = 0; from < 40; ++from) {
      for (std::size_t to = from; to <= buffer.size(); to += 1 + rng() % 5) {
        ASSERT_EQ(csvscan::FindCommaOrQuote(base + from, base + to),
                  csvscan::FindCommaOrQuoteWords(base + from, base + to));
        csvscan::LineCounts fast, words;
        ASSERT_EQ(csvscan::FindLineFeed(base + from, base + to, fast),
                  csvscan::FindLineFeedWords(base + from, base + to, words));
        ASSERT_EQ(fast.quotes, words.quotes);
        ASSERT_EQ(fast.carriageReturns, words.carriageReturns);
        // The word forms against the obvious loops.
        std::size_t quotes = 0, crs = 0;
        const char* p = base + from;
        for (; p < base + to && *p != '\n'; ++p) {
          quotes += *p == '"' ? 1 : 0;
          crs += *p == '\r' ? 1 : 0;
        }
        EXPECT_EQ(words.quotes, quotes);
        EXPECT_EQ(words.carriageReturns, crs);
        ASSERT_EQ(csvscan::FindLineFeedWords(base + from, base + to, words), p);
        const char* q = base + from;
        while (q < base + to && *q != ',' && *q != '"') ++q;
        ASSERT_EQ(csvscan::FindCommaOrQuoteWords(base + from, base + to), q);
      }
    }
  }
}

}  // namespace
}  // namespace qx::conv
