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
  for (const std::size_t block :
       {CCsvFile::kReadBlock, std::size_t{7}, std::size_t{8192}, std::size_t{65535}})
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

TEST(CsvScanner, EveryFormOfTheMasksAgrees) {
  // Buffers of the bytes looked for and their neighbours in value, between
  // runs of plain bytes, at every alignment.
  std::mt19937 rng(7);
  const char special[] = {',',    '"', '\n',   '\r',   '+',    '!',  '\x0B',
                          '\x0C', '#', '\xAC', '\xA2', '\x8A', '\0', '\x80'};
  for (int round = 0; round < 300; ++round) {
    std::string buffer(std::size_t{3} * 64 + 16, 'a');
    for (char& c : buffer)
      if (rng() % (1 + round % 4) == 0) c = special[rng() % sizeof special];
    for (std::size_t from = 0; from < 16; ++from) {
      const char* p = buffer.data() + from;
      csvscan::Masks plain[3];
      for (std::size_t i = 0; i < std::size_t{3} * 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (p[i] == '\n') plain[i / 64].lineFeeds |= bit;
        if (p[i] == '"') plain[i / 64].quotes |= bit;
        if (p[i] == ',') plain[i / 64].commas |= bit;
        if (p[i] == '\r') plain[i / 64].carriageReturns |= bit;
      }
      csvscan::Masks got[3];
      csvscan::MarkChunksWords(p, 3, got);
      ASSERT_TRUE(std::equal(got, got + 3, plain));
      csvscan::MarkChunks(p, 3, got);
      ASSERT_TRUE(std::equal(got, got + 3, plain));
#if defined(__SSE2__)
      csvscan::MarkChunksVector(p, 3, got);
      ASSERT_TRUE(std::equal(got, got + 3, plain));
#endif
#if defined(QX_CSV_SCAN_AVX2)
      if (csvscan::HasAvx2()) {
        csvscan::MarkChunksAvx2(p, 3, got);
        ASSERT_TRUE(std::equal(got, got + 3, plain));
      }
#endif
    }
  }
}

TEST(CsvScanner, EveryFormOfTheWordSearchAgrees) {
  // A word in either letter case at every place of buffers of its letters,
  // near misses among them, and the bytes that only look alike once 0x20 is
  // added (@ and `, [ and {).
  std::mt19937 rng(11);
  const std::string word = "databasefile";
  const char noise[] = {'d', 'D', 'e', 'E', 'a', 'f', '@', '`', '[', '{', '\xC4', '\xE5', ' ', 'l'};
  for (int round = 0; round < 400; ++round) {
    std::string buffer(std::size_t{3} * 64 + rng() % 64, ' ');
    for (char& c : buffer) c = noise[rng() % sizeof noise];
    if (round % 3 != 0) {
      std::string put = word;
      for (char& c : put)
        if (rng() % 2 == 0) c = static_cast<char>(c - ('a' - 'A'));
      if (round % 5 == 0) put[rng() % put.size()] = 'x';  // a near miss
      buffer.replace(rng() % (buffer.size() - put.size() + 1), put.size(), put);
    }
    for (std::size_t from = 0; from < 8; ++from) {
      const char* p = buffer.data() + from;
      const char* end = buffer.data() + buffer.size();
      const char* expected = csvscan::detail::FindWordPlainly(p, end, word);
      ASSERT_EQ(csvscan::FindWordWords(p, end, word), expected);
      ASSERT_EQ(csvscan::FindWord(p, end, word), expected);
#if defined(__SSE2__)
      ASSERT_EQ(csvscan::FindWordVector(p, end, word), expected);
#endif
#if defined(QX_CSV_SCAN_AVX2)
      if (csvscan::HasAvx2()) {
        ASSERT_EQ(csvscan::FindWordAvx2(p, end, word), expected);
      }
#endif
    }
  }
}

}  // namespace
}  // namespace qx::conv
