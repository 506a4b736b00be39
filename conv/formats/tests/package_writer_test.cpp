/*
 * Checks how a finished download is turned into a printer package: a fixed prefix, the 128-byte
 * header, the body length repeated, the body, and a zero byte if the size is odd. Prefix and Wrap
 * are first pinned against literal expectations, then serve as the reference for what Write puts
 * on disk. Failures must reach the message callback and leave the target untouched.
 */
#include "package_writer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;
using testing::TempDir;

// Byte i holds i + 1, wrapping to 0 after 255, so a block copied from the wrong offset shows up.
// The header fields are therefore arbitrary: bytes 16 to 19, the body length, hold 17 to 20.
Bytes Download(std::size_t size) {
  Bytes b(size);
  std::iota(b.begin(), b.end(), std::uint8_t{1});
  return b;
}

TEST(Package, Prefix) {
  const Bytes prefix = CPackageWriter::Prefix();
  const std::string text(prefix.begin(), prefix.end());
  EXPECT_EQ(prefix.size(), kPackagePrefixSize);
  EXPECT_EQ(text.substr(0, 42), "\x1B%-12345X@PJL ENTER LANGUAGE=PCL\n\x1B\r!12355F");
  // The explicit length 8 keeps the zero after the name, which a plain literal comparison would
  // drop. With 42 bytes before and 8 after, the prefix is 58 bytes.
  EXPECT_EQ(text.substr(42, 8), std::string("QX-2400\0", 8));
  EXPECT_EQ(text.substr(50), "\x1BiFI\x1BiFD");
}

TEST(Package, WrapRepeatsBodyLengthOnlyWhenThereIsABody) {
  for (std::size_t size : {1u, 2u, 127u, 128u, 129u, 130u, 1000u, 1001u}) {
    const Bytes in = Download(size);
    Bytes expected(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 128)));
    if (size > 128) {
      // At 129 bytes the result is 128 of header, 4 of repeated length, 1 of body and 1 of
      // padding, 134 in all. At 128 there is no body and nothing is repeated.
      expected.insert(expected.end(), in.begin() + 16, in.begin() + 20);
      expected.insert(expected.end(), in.begin() + 128, in.end());
    }
    // Parity can be taken from the input size, since the four inserted bytes do not change it.
    if (size % 2 != 0) expected.push_back(0);
    EXPECT_EQ(CPackageWriter::Wrap(in), expected) << size;
  }
}

TEST(Package, WrittenFromFile) {
  // Sizes around the header and odd lengths; the header's body length claims
  // 1 GB, which the writer neither trusts nor needs.
  TempDir dir;
  std::vector<std::string> messages;
  CPackageWriter writer([&](const std::string& m) { messages.push_back(m); });
  struct Case {
    std::size_t size;
    std::size_t packageSize;
  } cases[] = {{1, 60}, {127, 186}, {128, 186}, {129, 192}, {1000, 1062}, {1001, 1064}};
  for (const Case& c : cases) {
    Bytes in = Download(c.size);
    // Byte 19 is the high byte of the body length, so 0x40 there claims over 1 GB. Inputs shorter
    // than 20 bytes do not have it.
    if (c.size >= 20) in[19] = 0x40;
    const std::string xb3 = dir.Write("in.xb3", in);
    ASSERT_TRUE(writer.Write(xb3, dir.File("out.qpk")));
    const Bytes pkg = ReadBytes(dir.File("out.qpk"));
    EXPECT_EQ(pkg.size(), c.packageSize) << c.size;
    Bytes expected = CPackageWriter::Prefix();
    const Bytes wrapped = CPackageWriter::Wrap(in);
    expected.insert(expected.end(), wrapped.begin(), wrapped.end());
    EXPECT_EQ(pkg, expected) << c.size;
    // The 58-byte prefix moves the header's length field from 16 to 74, and the copy follows the
    // header at 58 + 128 = 186.
    if (c.size > 128) {
      // The body length twice: in the header and right after it.
      EXPECT_TRUE(std::equal(pkg.begin() + 74, pkg.begin() + 78, pkg.begin() + 186));
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST(Package, UnreadableDownloadLeavesThePackageAlone) {
  TempDir dir;
  const std::string empty = dir.Write("empty.xb3", "");
  const std::string missing = dir.File("missing.xb3");
  std::filesystem::create_directories(dir.Root() / "folder.xb3");
  struct Case {
    std::string input;
    std::string message;  // empty: any message
  } cases[] = {
      {missing, CannotOpenMessage(missing)},
      {empty, CannotOpenMessage(empty)},
      {dir.File("folder.xb3"), ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages;
    CPackageWriter writer([&](const std::string& m) { messages.push_back(m); });
    // Rewritten for each case, so damage done by one input cannot hide behind another.
    const std::string kept = dir.Write("kept.qpk", "keep me");
    EXPECT_FALSE(writer.Write(c.input, kept)) << c.input;
    EXPECT_EQ(ReadBytes(kept), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_FALSE(writer.Write(c.input, dir.File("new.qpk")));
    EXPECT_FALSE(testing::Exists(dir.File("new.qpk")));
    // One message for each of the two failed writes.
    ASSERT_EQ(messages.size(), 2u);
    if (!c.message.empty()) {
      EXPECT_EQ(messages[0], c.message);
    }
  }
}

TEST(Package, MessageTexts) {
  EXPECT_EQ(CannotOpenMessage("a.xb3"), "ファイル a.xb3 が開けません");
  EXPECT_EQ(ReadErrorMessage("a.xb3"), "ファイル a.xb3の読み込みーエラーです");
  EXPECT_EQ(NoMemoryMessage(), "必要なメモリが確保できません");
}

}  // namespace
}  // namespace qx::conv
