#include "numbering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qx::conv {
namespace {

struct PassCase {
  std::string text;
  std::string output;
  std::optional<std::size_t> start;
  std::optional<std::size_t> end;
};

TEST(NumberingPassTest, Cases) {
  const PassCase cases[] = {
      {"{{Num,1,1,0001,x}}", "0001", 0, 4},
      {"A{{Num,a,b,12,c}}B", "A12B", 1, 3},
      // Only the first placeholder is the field; later ones keep their visible text.
      {"{{Num,a,b,1,c}}x{{Num,a,b,2,c}}y", "1x2y", 0, 1},
      {"{{Num,a,b,1\\,2,c}}", "1\\,2", 0, 4},
      {"{{Num,a,b,1\\\\,2,c}}", "1\\\\", 0, 3},
      {"{{Num,a,b,,c}}X", "X", 0, 0},
      // No placeholder: quoted braces only.
      {"'{{'Num,a'}}'", "{{Num,a}}", std::nullopt, std::nullopt},
      {"{{Num}}", "{{Num}}", std::nullopt, std::nullopt},
      {"{{num,a,b,1,c}}", "{{num,a,b,1,c}}", std::nullopt, std::nullopt},
      {"", "", std::nullopt, std::nullopt},
      // Quoted braces in the visible text are replaced before the end is taken.
      {"{{Num,a,b,'{{'1,c}}", "{{1", 0, 3},
      // Quoted closing braces do not close the placeholder.
      {"{{Num,a,b,1,'}}'x}}Z", "1Z", 0, 1},
      // Without closing braces the rest is appended again from the visible text on.
      {"{{Num,1,1,0001", "00010001", 0, 4},
      {"A{{Num,1,1,07,x", "A0707,x", 1, 3},
      // Too few separators: the visible text and the rest are empty.
      {"{{Num,1", "", 0, 0},
      {"X{{Num,a,b", "X", 1, 1},
      // P3 runs to the end of the text when no separator follows it.
      {"{{Num,a,b,12}}", "12}}12}}", 0, 4},
      // Each append unquotes the whole output again, so nested quotes collapse
      // and the field indices can point past the final text.
      {"''{{''{{Num,a,b,1,c}}", "{{1", 4, 3},
      {"{{Num,a,b,'{{,c}}'", "{{", 0, 3},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberingPassResult r = RunNumberingPass(c.text);
    EXPECT_EQ(r.Output, c.output);
    EXPECT_EQ(r.FieldStart, c.start);
    EXPECT_EQ(r.FieldEnd, c.end);
  }
}

TEST(NumberingPassTest, FindSeparator) {
  const struct {
    std::string text;
    std::size_t from;
    std::size_t result;
  } cases[] = {
      {"a,b", 0, 1},     {"a,b", 1, 1},   {"a,b", 2, 3},   {"a,b", 9, 3}, {"a\\,b,c", 0, 4},
      {"a\\\\,b", 0, 3}, {"a\\x,", 0, 3}, {"abc\\", 0, 4}, {"\\", 0, 1},  {"", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSeparator(c.text, c.from), c.result) << c.text << " " << c.from;
}

TEST(NumberingPassTest, FindClosing) {
  const struct {
    std::string text;
    std::size_t from;
    std::optional<std::size_t> result;
  } cases[] = {
      {"}}", 0, 0},
      {"'}}'}}", 0, 4},
      {"a'}}", 0, 2},
      {"}}'", 0, 0},
      {"'}}'", 0, std::nullopt},
      {"abc", 0, std::nullopt},
      {"}}", 1, std::nullopt},
      {"}}", 7, std::nullopt},
      {"x}}}", 0, 1},
      {"x}}}", 2, 2},
      {"'}}''}}'x}}", 0, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(FindClosing(c.text, c.from), c.result) << c.text << " " << c.from;
}

TEST(NumberingPassTest, DateTimePlaceholders) {
  const struct {
    std::string text;
    std::size_t at;
    bool result;
  } cases[] = {
      {"{{Date,%Y/%m/%d}}", 0, true}, {"{{Time,%H:%M}}", 0, true}, {"abc{{Date,x}}", 3, true},
      {"abc{{Date,x}}", 2, false},    {"abc{{Date,x}}", 4, false}, {"{{date,%Y}}", 0, false},
      {"{{Date}}", 0, false},         {"{{Date,%Y", 0, false},     {"{{Date,", 0, false},
      {"{{Date,'}}'", 0, false},      {"{{Date,}}", 0, true},      {"{{Date,}}", 20, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDateTimePlaceholderAt(c.text, c.at), c.result) << c.text << " " << c.at;
}

TEST(NumberingPassTest, MarkerWords) {
  EXPECT_EQ(NumberingStartWords(CCharCoder(0, 1252)),
            (std::array<std::uint16_t, 6>{0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16}));
  EXPECT_EQ(NumberingStartWords(CCharCoder(1, 932)),
            (std::array<std::uint16_t, 6>{0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1031, 0xFF16}));
  EXPECT_EQ(kNumberingEndWord, 0xFF12);
}

}  // namespace
}  // namespace qx::conv
