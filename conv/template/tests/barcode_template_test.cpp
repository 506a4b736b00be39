// Barcode and 2D-barcode objects converted through whole templates: the
// object section, the result and the last error.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "drivers.h"
#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::Ltx;
using testing::ReadBytes;
using testing::SplitTemplate;
using testing::TempDir;
using Words = std::vector<std::uint16_t>;

// Control record of a barcode or 2D barcode with the given rotation code.
Words Control(std::uint16_t rotationCode) {
  return {0xF021, static_cast<std::uint16_t>(1 | (rotationCode << 3)), 0, 0, 0xF022};
}
Words Font() { return {0xF010, 0, 7, 0x11, 0, 0, 0xF011}; }
Words Separator() { return {0xF00F}; }
Words NumStart() { return {0xFF11, 0x06F1, 0x1000, 0xFF15, 0x1431, 0xFF16}; }

Words Join(std::initializer_list<Words> parts) {
  Words all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Words Repeat(std::uint16_t word, std::size_t n) { return Words(n, word); }

// Paper 1: a band of 832 dots across the head, margin 24 dots.
void AddPaper(Context& ctx) {
  std::vector<std::uint8_t> record(127, 0);
  record[1 + 7] = 832 & 0xFF;
  record[1 + 8] = 832 >> 8;
  record[1 + 20] = 1;
  ctx.paperTable.Merge(record, 1);
}

struct Case {
  const char* name;
  std::string keys;     // [Template] keys besides the printer id and unit
  std::string objects;  // object sections
  Words section;        // expected object section
  bool result;
  std::int32_t lastError;
};

class BarcodeTemplateTest : public ::testing::TestWithParam<Case> {};

TEST_P(BarcodeTemplateTest, ObjectSection) {
  const Case& c = GetParam();
  TempDir dir;
  Context ctx;
  AddPaper(ctx);
  const std::string ltx = dir.Write("t.ltx", Ltx("PaperID=1\r\nSize=832,0\r\n" + c.keys, c.objects));
  const std::string out = dir.File("t.xb3");
  EXPECT_EQ(ConvertTemplate(ctx, ltx, out), c.result);
  EXPECT_EQ(ctx.lastError, c.lastError);
  // Both failures of the barcode writers raise the dropped-object flag.
  EXPECT_EQ(ctx.droppedObject, c.result ? 0 : 1);
  const auto bytes = ReadBytes(out);
  ASSERT_GT(bytes.size(), 148u);  // the file is written in every case
  const auto sections = SplitTemplate(bytes);
  EXPECT_EQ(sections.objects, c.section);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeTemplateTest,
    ::testing::Values(
        Case{"barcode", "BarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=12\r\nRect=10,20,300,120\r\nData=A\\cB\r\nWidth=12\r\nUnderChar=1\r\n",
             Join({Control(0), Font(), {0xF009, 0x066A, 0x0404, 100, 0xF00B, 0x41, 0x80, 0x42, 0xF00A}}),
             true, 0},
        // Turned by 90 degrees: the height is the width, capped at 1164.
        Case{"turned", "BarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=1\r\nRect=0,10,2000,100\r\nRotate=90\r\nData=123\r\n",
             Join({Control(2), Font(), {0xF009, 0x0641, 0x0400, 1164, 0xF00B, 0x31, 0x32, 0x33, 0xF00A}}),
             true, 0},
        // Landscape turns the rectangle and the rotation (0 becomes 270).
        Case{"landscape", "Orientation=1\r\nBarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=2\r\nRect=10,20,300,120\r\nRatio=1\r\nData=9\r\n",
             Join({Control(1), Font(), {0xF009, 0x0244, 0x0401, 100, 0xF00B, 0x39, 0xF00A}}), true, 0},
        Case{"outside the printable area", "BarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=6\r\nRect=10,900,300,1000\r\nData=123\r\n",
             Join({Control(0), Font(), {0xF009, 0x0646, 0x0400, 0, 0xF00B, 0x31, 0x32, 0x33, 0xF00A}}), true,
             0},
        // The numbering field's words count in the data length.
        Case{"numbering", "BarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=0\r\nRect=10,20,300,120\r\nData={{Num,1,1,0001,x}}\r\n",
             Join({Control(0),
                   Font(),
                   {0xF009, 0x1640, 0x0400, 100, 0xF00B},
                   NumStart(),
                   {0x30, 0x30, 0x30, 0x31, 0xFF12, 0xF00A}}),
             true, 0},
        // An unknown protocol leaves the group without content; the next
        // object still follows.
        Case{"dropped", "BarcodeNum=2\r\n",
             "[Barcode1]\r\nProtocol=18\r\nData=1\r\n[Barcode2]\r\nProtocol=1\r\nRect=10,20,300,30\r\nData="
             "1\r\n",
             Join({Control(0),
                   Font(),
                   Separator(),
                   Control(0),
                   Font(),
                   {0xF009, 0x0241, 0x0400, 10, 0xF00B, 0x31, 0xF00A}}),
             false, 14},
        // Too long: the record stays without its data length and end tag.
        Case{"too long", "BarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=0\r\nCheckDigit=1\r\nRect=10,20,300,120\r\nData=" +
                 std::string(50, '7') + "\r\n",
             Join({Control(0), Font(), {0xF009, 0x0040, 0x0408, 100, 0xF00B}, Repeat(0x37, 50)}), false, 17},
        // 17 wins over a dropped object.
        Case{"dropped and too long", "BarcodeNum=2\r\n",
             "[Barcode1]\r\nProtocol=6\r\nData=12\r\n[Barcode2]\r\nProtocol=99\r\n",
             Join({Control(0),
                   Font(),
                   {0xF009, 0x0046, 0x0400, 0, 0xF00B, 0x31, 0x32},
                   Separator(),
                   Control(0),
                   Font()}),
             false, 17},
        // 2D barcodes of the four symbologies, each in its own group.
        Case{
            "2d", "2DBarcodeNum=4\r\n",
            "[2DBarcode1]\r\nProtocol=10\r\nSize=16\r\nModel=5\r\nECC=3\r\nColumn=4\r\nRow=10\r\nData=abc\r\n"
            "[2DBarcode2]\r\nProtocol=11\r\nRotate=180\r\nModel=2\r\nECC=3\r\nSize=20\r\nData=x\\\\y\r\n"
            "[2DBarcode3]\r\nProtocol=12\r\nModel=1\r\nSize=24\r\nData={{Num,1,1,05,x}}\r\n"
            "[2DBarcode4]\r\nProtocol=15\r\nRotate=270\r\nModel=3\r\nData=a,b\\,c\r\n",
            Join({Control(0),
                  Font(),
                  {0xF11C, 13, 4, 2, 0, 0, 2, 0, 4, 10, 50, 0, 0x61, 0x62, 0x63, 0xF11D},
                  Separator(),
                  Control(3),
                  Font(),
                  {0xF11A, 12, 5, 3, 0, 0, 0, 0, 4, 0, 0x78, 0x195C, 0x79, 0x5C, 0xF11B},
                  Separator(),
                  Control(0),
                  Font(),
                  {0xF11E, 18, 6, 1, 0, 0, 0, 0, 0, 0, 0},
                  NumStart(),
                  {0x30, 0x35, 0xFF12, 0xF11F},
                  Separator(),
                  Control(1),
                  Font(),
                  {0xF122, 9, 1, 0, 0x5C, 0x61, 0x5C, 0x2C, 0x62, 0x192C, 0x63, 0xF123}}),
            true, 0},
        Case{"2d dropped", "2DBarcodeNum=2\r\n",
             "[2DBarcode1]\r\nProtocol=13\r\nData=abc\r\n[2DBarcode2]\r\nProtocol=15\r\nData=\r\n",
             Join({Control(0), Font(), Separator(), Control(0), Font(), {0xF122, 3, 2, 0, 0x5C, 0xF123}}),
             false, 14},
        // A barcode before a 2D barcode; the 2D barcode has no length limit.
        Case{"barcode then 2d", "BarcodeNum=1\r\n2DBarcodeNum=1\r\n",
             "[Barcode1]\r\nProtocol=8\r\nRemoveParentheses=1\r\nRect=10,20,300,50\r\nData=(01)\r\n"
             "[2DBarcode1]\r\nProtocol=15\r\nData=" +
                 std::string(200, 'z') + "\r\n",
             Join({Control(0),
                   Font(),
                   {0xF009, 0x0849, 0x0400, 30, 0xF00B, 0x28, 0x30, 0x31, 0x29, 0xF00A},
                   Separator(),
                   Control(0),
                   Font(),
                   {0xF122, 203, 2, 0, 0x5C},
                   Repeat(0x7A, 200),
                   {0xF123}}),
             true, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace qx::conv
