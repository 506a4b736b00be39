/*
 * Checks the words produced for 2D barcodes of symbologies 10, 11, 12 and 15. The first test
 * passes keys and data to MakeTwoDRecord and compares the whole record: start tag, length word,
 * header, data words, end tag. The second calls TwoDHeader alone, so key-to-code mapping is tested
 * without data or tags. Both walk a table of cases in which keys left out keep their defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode_objects.h"

namespace qx::conv {
namespace {

using Words = std::vector<std::uint16_t>;

// Numbering start words in single-byte mode.
Words NumStart() { return {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16}; }

// Concatenates the parts in order, so an expected record can be split around the shared numbering
// start words.
Words Join(std::initializer_list<Words> parts) {
  Words all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(TwoDRecordTest, Records) {
  // Mode 0 matters here: the words of NumStart hold for single-byte mode, so another mode would
  // need other expected records.
  const CCharCoder coder(0, 1252);
  struct Case {
    const char* name;
    TwoDKeys keys;
    std::string data;
    // The second word counts header, data and any trailer, but not the two tags or itself. For "11
    // numbering" that is 8 header words, 3 visible, 7 numbering and 1 trailer: 19.
    Words record;
  } cases[] = {
      {"10 worked example",
       {.protocol = 10, .model = 5, .size = 16, .ecc = 3, .column = 4, .row = 10},
       "abc",
       {0xF11C, 13, 4, 2, 0, 0, 2, 0, 4, 10, 50, 0, 0x61, 0x62, 0x63, 0xF11D}},
      // Empty data: the length of the header alone.
      {"10 empty", {.protocol = 10}, "", {0xF11C, 10, 3, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0xF11D}},
      {"11 empty", {.protocol = 11}, "", {0xF11A, 9, 3, 1, 0, 0, 0, 0, 1, 0, 0x5C, 0xF11B}},
      {"12 empty", {.protocol = 12}, "", {0xF11E, 9, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0xF11F}},
      {"15 empty", {.protocol = 15}, "", {0xF122, 3, 2, 0, 0x5C, 0xF123}},
      // Commas of symbology 15: unescaped two words, escaped one.
      {"15 comma", {.protocol = 15}, "a,b", {0xF122, 7, 2, 0, 0x5C, 0x61, 0x5C, 0x2C, 0x62, 0xF123}},
      {"15 escaped comma", {.protocol = 15}, "a\\,b", {0xF122, 6, 2, 0, 0x5C, 0x61, 0x192C, 0x62, 0xF123}},
      {"10 comma",
       {.protocol = 10},
       "a,b",
       Join({{0xF11C, 13, 3, 0, 0, 0, 0, 0, 0, 0, 50, 0}, {0x61, 0x2C, 0x62, 0xF11D}})},
      // Escapes are one word; the trailer comes after the final numbering end word.
      {"11 numbering",
       {.protocol = 11, .model = 1, .size = 24, .ecc = 0},
       "{{Num,1,1,1\\\\2,x}}",
       Join({{0xF11A, 19, 6, 2, 0, 0, 0, 0, 1, 0}, NumStart(), {0x31, 0x195C, 0x32, 0xFF12, 0x5C, 0xF11B}})},
      {"12 numbering inside",
       {.protocol = 12, .model = 1, .size = 20},
       "A{{Num,a,b,7,c}}B",
       Join({{0xF11E, 19, 5, 1, 0, 0, 0, 0, 0, 0, 0}, {0x41}, NumStart(), {0x37, 0xFF12, 0x42, 0xF11F}})},
      // A field with an empty visible text writes no end word; its length
      // still counts 7 numbering words.
      {"15 empty field",
       {.protocol = 15, .model = 3},
       "{{Num,a,b,,c}}X",
       Join({{0xF122, 11, 1, 0, 0x5C}, NumStart(), {0x58, 0xF123}})},
  };
  for (const auto& c : cases) {
    const auto record = MakeTwoDRecord(coder, c.keys, c.data);
    // Stops the whole test on an empty result, since the next line dereferences it; a mere
    // mismatch there lets the other cases run.
    ASSERT_TRUE(record.has_value()) << c.name;
    EXPECT_EQ(*record, c.record) << c.name;
  }
  // The protocol is compared at full width: 65546 is 65536 + 10, and would pass as 10 if cut to 16
  // bits.
  for (std::int32_t protocol : {0, 9, 13, 14, 16, -10, 65546}) {
    EXPECT_FALSE(MakeTwoDRecord(coder, {.protocol = protocol}, "abc").has_value()) << protocol;
  }
}

TEST(TwoDRecordTest, HeaderCodes) {
  struct Case {
    TwoDKeys keys;
    // Starts after the length word. The closing 0x5C of symbology 11 is absent, as it follows the
    // data; that of symbology 15 belongs to the header.
    Words header;
  } cases[] = {
      // Symbology 10: size, model, error correction, columns and rows by their low 16 bits.
      {{.protocol = 10, .model = 1, .size = 15, .ecc = 1, .column = 70000, .row = -1},
       {3, 1, 0, 0, 0, 0, 4464, 0xFFFF, 50, 0}},
      {{.protocol = 10, .model = 2, .size = 65552, .ecc = 9}, {4, 2, 0, 0, 8, 0, 0, 0, 50, 0}},
      {{.protocol = 10, .model = -1, .ecc = 10}, {3, 2, 0, 0, 10, 0, 0, 0, 50, 0}},
      {{.protocol = 10, .ecc = 65537}, {3, 0, 0, 0, 0, 0, 0, 0, 50, 0}},
      // Symbology 11: "ECC" + 1 when 1 to 4, else 2; "Model" + 1 up to 3,
      // without wrapping ("Model" -1 gives 3).
      {{.protocol = 11, .model = 2, .size = 16, .ecc = 3}, {4, 3, 0, 0, 0, 0, 4, 0}},
      {{.protocol = 11, .model = 3, .size = 20, .ecc = 4}, {5, 3, 0, 0, 0, 0, 2, 0}},
      {{.protocol = 11, .model = -1, .size = 25, .ecc = -1}, {3, 3, 0, 0, 0, 0, 2, 0}},
      {{.protocol = 11, .model = 0, .ecc = 0}, {3, 1, 0, 0, 0, 0, 1, 0}},
      // Symbology 12.
      {{.protocol = 12, .model = 0, .size = 24}, {6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{.protocol = 12, .model = 65536, .size = 16}, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{.protocol = 12, .model = 2}, {3, 1, 0, 0, 0, 0, 0, 0, 0}},
      // Symbology 15.
      {{.protocol = 15, .model = 2}, {0, 0, 0x5C}},
      {{.protocol = 15, .model = 3}, {1, 0, 0x5C}},
      {{.protocol = 15, .model = 65538}, {0, 0, 0x5C}},
      {{.protocol = 15, .model = 1}, {2, 0, 0x5C}},
  };
  // For symbology 11, ECC 0 gives 1 and 3 gives 4, while 4 and -1 both give 2. For symbology 10,
  // ECC 9 gives 8 but 10 stays 10.
  for (const auto& c : cases) {
    const auto header = TwoDHeader(c.keys);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, c.header) << c.keys.protocol << " model " << c.keys.model << " ecc " << c.keys.ecc;
  }
}

}  // namespace
}  // namespace qx::conv
