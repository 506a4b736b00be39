/*
 * Checks the number readers against tables of text and expected result. ScanDecimal and ScanHex
 * give a value and the index where reading stopped, or nothing, and that index lets a caller go on
 * behind a separator. ParsePortNumber is stricter: it takes the whole text or names a fault.
 */
#include "qx/platform/number_scan.h"

#include <gtest/gtest.h>

#include <optional>

namespace qx {
namespace {

struct ScanRow {
  const char* text;
  bool hex;
  std::optional<std::int32_t> value;  // empty: no number read
  std::size_t end;
};

class Scan : public ::testing::TestWithParam<ScanRow> {};

TEST_P(Scan, ReadsLikeTheRuntime) {
  const auto& r = GetParam();
  auto got = r.hex ? ScanHex(r.text) : ScanDecimal(r.text);
  // An assertion, not an expectation: it ends the test on a mismatch, so the expected value below
  // is read only when there is one.
  ASSERT_EQ(got.has_value(), r.value.has_value()) << r.text;
  if (got) {
    EXPECT_EQ(got->value, *r.value) << r.text;
    EXPECT_EQ(got->end, r.end) << r.text;
  }
}

// Worked values: 4294967297 is 2^32 + 1, so its low 32 bits give 1. 9223372036854775808 is clamped
// to 2^63 - 1, whose low 32 bits are all ones, giving -1; the negative clamp, -2^63, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Scan,
    ::testing::Values(
        ScanRow{"12", false, 12, 2}, ScanRow{" \t\n-5,", false, -5, 5}, ScanRow{"+7x", false, 7, 2},
        ScanRow{"", false, std::nullopt, 0}, ScanRow{"-", false, std::nullopt, 0},
        ScanRow{"- 5", false, std::nullopt, 0}, ScanRow{"abc", false, std::nullopt, 0},
        ScanRow{"+-1", false, std::nullopt, 0}, ScanRow{"00012", false, 12, 5},
        // within 64 bits: the low 32 bits
        ScanRow{"2147483648", false, INT32_MIN, 10}, ScanRow{"4294967297", false, 1, 10},
        ScanRow{"-4294967295", false, 1, 11}, ScanRow{"9223372036854775807", false, -1, 19},
        ScanRow{"-9223372036854775808", false, 0, 20},
        // beyond 64 bits: clamped first (all digits are still consumed)
        ScanRow{"9223372036854775808", false, -1, 19}, ScanRow{"-9223372036854775809", false, 0, 20},
        ScanRow{"99999999999999999999999", false, -1, 23},
        // hex: optional sign and 0x / 0X prefix
        ScanRow{"1F", true, 31, 2}, ScanRow{"0x1f", true, 31, 4}, ScanRow{"0X1F,", true, 31, 4},
        ScanRow{"-0x10", true, -16, 5}, ScanRow{"ffffffff", true, -1, 8}, ScanRow{"100000001", true, 1, 9},
        ScanRow{"0x0x5", true, 0, 3}, ScanRow{"g", true, std::nullopt, 0},
        // "0x" without a hex digit reads nothing
        ScanRow{"0x", true, std::nullopt, 0}, ScanRow{"0xg", true, std::nullopt, 0},
        ScanRow{"-0x", true, std::nullopt, 0}, ScanRow{"fffffffffffffffffff", true, -1, 19}));

TEST(Scan, StartsAtOffset) {
  auto first = ScanDecimal("12,34");
  ASSERT_TRUE(first);
  // The first end is 2, the comma, so this scan starts at 3. Its own end counts from the start of
  // the text, hence 5.
  auto second = ScanDecimal("12,34", first->end + 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->value, 34);
  EXPECT_EQ(second->end, 5u);
  // An offset beyond the end of the text reads nothing.
  EXPECT_FALSE(ScanDecimal("12", 5));
}

// Port numbers of port names and device URIs: digits only, 1-65535.
TEST(Scan, PortNumbers) {
  using Fault = PortNumber::Fault;
  // Five digits above 65535 are out of range, but six digits are already no number. A fault leaves
  // the value 0.
  const struct {
    const char* text;
    Fault fault;
    std::uint16_t value;
  } rows[] = {
      {"9100", Fault::kNone, 9100},     {"1", Fault::kNone, 1},         {"65535", Fault::kNone, 65535},
      {"00080", Fault::kNone, 80},      {"0", Fault::kOutOfRange, 0},   {"65536", Fault::kOutOfRange, 0},
      {"99999", Fault::kOutOfRange, 0}, {"", Fault::kNotANumber, 0},    {"123456", Fault::kNotANumber, 0},
      {"+80", Fault::kNotANumber, 0},   {" 80", Fault::kNotANumber, 0}, {"80a", Fault::kNotANumber, 0},
  };
  for (const auto& r : rows) {
    const PortNumber p = ParsePortNumber(r.text);
    EXPECT_EQ(p.fault, r.fault) << r.text;
    EXPECT_EQ(p.value, r.value) << r.text;
  }
}

}  // namespace
}  // namespace qx
