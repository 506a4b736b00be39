#include "message_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qx/platform/system_info.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;

CMessageTable Table(const std::string& text) {
  return CMessageTable(std::make_shared<const profile::Document>(profile::Document::Parse(text)));
}

Bytes Body(const std::string& text, std::int32_t mode = 0, std::uint16_t codePage = 1252) {
  return BuildMessageBody(Table(text), CCharCoder(mode, codePage));
}

// The words of message block k (0-based): selected, print length, 64 codes,
// display length, 15 display words.
std::vector<std::uint16_t> Block(const Bytes& body, int k) { return testing::Words(body, 2 + 164 * k, 82); }

struct Message {
  std::uint16_t selected;
  std::vector<std::uint16_t> print;
  std::vector<std::uint16_t> display;
};

std::vector<std::uint16_t> ExpectedBlock(const Message& m) {
  std::vector<std::uint16_t> w{m.selected, static_cast<std::uint16_t>(2 * m.print.size())};
  for (std::size_t i = 0; i < 64; ++i) w.push_back(i < m.print.size() ? m.print[i] : 0);
  w.push_back(static_cast<std::uint16_t>(2 * m.display.size()));
  for (std::size_t i = 0; i < 15; ++i) w.push_back(i < m.display.size() ? m.display[i] : 0);
  return w;
}

TEST(MessageBody, OnlyMessageThree) {
  const Bytes body =
      Body("[Message]\r\nPrinterID=3237\r\n[MsgData3]\r\nSelected=1\r\nPrintMsg=Ab\\\r\nDispMsg=Ab\\\r\n");
  ASSERT_EQ(body.size(), kMessageBodySize);
  ASSERT_EQ(body.size(), 1642u);
  EXPECT_EQ(testing::Word(body, 0), 10);
  for (int k = 0; k < 10; ++k) {
    const Message expected =
        k == 2 ? Message{1, {0x1441, 0x1462, 0x145C}, {0x41, 0x62, 0x10}} : Message{0, {}, {}};
    EXPECT_EQ(Block(body, k), ExpectedBlock(expected)) << "message " << k + 1;
  }
}

TEST(MessageBody, LongMessagesAreCut) {
  const Bytes body =
      Body("[MsgData1]\r\nPrintMsg=" + std::string(70, 'x') + "\r\nDispMsg=" + std::string(20, 'y') + "\r\n");
  const Message expected{0, std::vector<std::uint16_t>(64, 0x1478), std::vector<std::uint16_t>(15, 0x79)};
  EXPECT_EQ(Block(body, 0), ExpectedBlock(expected));
}

TEST(MessageBody, CodePagesAndModes) {
  struct Case {
    std::int32_t mode;
    std::uint16_t codePage;
    std::string text;
    std::vector<std::uint16_t> print, display;
  } cases[] = {
      {0, 1252, "\xE9\x80", {0x1B29, 0x1A20}, {0x84, 0x14}},
      {0, 1250, "\xE9\x80", {0x1829, 0x1720}, {0x84, 0x14}},
      {2, 932, "\xE9\x80", {0x1629, 0x1520}, {0x84, 0x14}},
      {0, 1252, "a\tb", {0x1461, 0x1B7F, 0x1462}, {0x61, 0xFE, 0x62}},
      // Double-byte mode: a Shift-JIS pair is one character.
      {1,
       932,
       "\x82\xA0\x83\x4B"
       "A",
       {0x2422, 0x252C, 0x1041},
       {0xB1, 0xB6, 0xDE, 0x41}},
  };
  for (const Case& c : cases) {
    const Bytes body =
        Body("[MsgData2]\r\nSelected=5\r\nPrintMsg=" + c.text + "\r\nDispMsg=" + c.text + "\r\n", c.mode,
             c.codePage);
    EXPECT_EQ(Block(body, 1), ExpectedBlock({1, c.print, c.display})) << c.mode << " " << c.codePage;
  }
}

TEST(MessageBody, DisplayPairAtTheLimit) {
  // A voiced kana needs two display words (0xB6, 0xDE). With two or more
  // words left both are written and the text goes on; with one left the
  // first word is written as the 15th and the text ends there.
  const std::string voiced = "\x83\x4B";
  struct Case {
    std::size_t lead;
    std::vector<std::uint16_t> tail;
  };
  const Case cases[] = {{12, {0xB6, 0xDE, 0x61}}, {13, {0xB6, 0xDE}}, {14, {0xB6}}};
  for (const auto& c : cases) {
    const Bytes body = Body("[MsgData1]\r\nDispMsg=" + std::string(c.lead, 'a') + voiced + "a\r\n", 1, 932);
    std::vector<std::uint16_t> display(c.lead, 0x61);
    display.insert(display.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(Block(body, 0), ExpectedBlock({0, {}, display})) << c.lead;
  }
}

// Message tables in UTF-16 or in UTF-8 with a byte order mark are read in
// the ANSI code page: in code page 932 the Japanese text gives the printer's
// JIS codes and the display's half-width kana. (The portable build takes the
// code page from QX_ANSI_CODE_PAGE; a Windows system in another code page
// skips the case.)
TEST(MessageTable, WideFilesReadInCodePage932) {
  static char set[] = "QX_ANSI_CODE_PAGE=932";
  static char unset[] = "QX_ANSI_CODE_PAGE=";
  ::putenv(set);
  if (AnsiCodePage() != 932) {
    ::putenv(unset);
    GTEST_SKIP() << "the system's ANSI code page is not 932";
  }
  const std::u16string text = u"[MsgData1]\r\nPrintMsg=\u3042\u30AC\r\nDispMsg=\u30AC\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : text) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const std::string utf8 =
      "\xEF\xBB\xBF[MsgData1]\r\nPrintMsg=\xE3\x81\x82\xE3\x82\xAC\r\nDispMsg=\xE3\x82\xAC\r\n";
  testing::TempDir dir;
  for (const auto& [name, bytes] : {std::pair{"wide.qms", utf16}, std::pair{"utf8.qms", utf8}}) {
    const CMessageTable table(
        std::make_shared<const profile::Document>(profile::LoadDocument(dir.Write(name, bytes))));
    const Bytes body = BuildMessageBody(table, CCharCoder(1, 932));
    EXPECT_EQ(Block(body, 0), ExpectedBlock({0, {0x2422, 0x252C}, {0xB6, 0xDE}})) << name;
  }
  ::putenv(unset);
}

TEST(MessageTable, SelectedReadsAsDecimal) {
  struct Case {
    std::string line;
    bool selected;
  } cases[] = {
      {"Selected=1", true},
      {"Selected=0", false},
      {"Selected=-1", true},
      {"Selected= 7x", true},
      {"Selected=abc", false},
      {"Selected=", false},
      {"Selected=0x5", false},
      {"Other=1", false},
      {"Selected=" + std::string(256, '0') + "1", true},
      {"Selected=" + std::string(257, '0') + "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Table("[MsgData10]\r\n" + c.line + "\r\n").ReadMessage(10).selected, c.selected) << c.line;
  }
}

TEST(MessageTable, PrinterIdCheck) {
  EXPECT_EQ(Table("[message]\r\nprinterid=3237\r\n").PrinterId(), "3237");
  EXPECT_TRUE(IsSupportedPrinterId("3237"));
  for (const char* id : {"3238", "", "32370", " 3237", "323"}) EXPECT_FALSE(IsSupportedPrinterId(id)) << id;
}

}  // namespace
}  // namespace qx::conv
