/*
 * Checks how the template reader turns .ltx text into numbers, strings, rectangles and fonts, and
 * what it returns for missing or malformed input. A test writes a small template, opens it through
 * the fixture and queries the reader. Absent keys and unparsable values are told apart in sizes,
 * rectangles and counts: the first give a default such as 9999 or 0, the second give -1.
 */
#include "template_file.h"

#include <gtest/gtest.h>

#include "qx/testing/conv_util.h"

namespace qx::conv {
namespace {

using testing::TempDir;

class TemplateFileTest : public ::testing::Test {
 protected:
  // Reuses one file name, so a second Open in a test replaces the template of the first.
  CTemplateFile Open(const std::string& content) { return CTemplateFile(ctx_, dir_.Write("t.ltx", content)); }
  Context ctx_;
  TempDir dir_;
};

TEST_F(TemplateFileTest, SizeAndRectParsing) {
  // Parsing runs left to right and stops at the first part that does not fit. In "400 ,0" the
  // blank before the comma ends it and leaves -1 for the length, while a blank after the comma is
  // skipped.
  struct Case {
    const char* size;  // nullptr: key absent
    std::int32_t width, length;
  } cases[] = {{nullptr, 9999, 9999}, {"abc", -1, -1},     {"480", 480, -1},
               {"400,0", 400, 0},     {"400 ,0", 400, -1}, {"400, 7", 400, 7}};
  for (const auto& c : cases) {
    auto tpl =
        Open(std::string("[Template]\nTextNum=1\n") + (c.size ? std::string("Size=") + c.size + "\n" : ""));
    EXPECT_EQ(tpl.GetSize().LabelWidth, c.width) << (c.size ? c.size : "absent");
    EXPECT_EQ(tpl.GetSize().LabelLength, c.length) << (c.size ? c.size : "absent");
  }
  auto tpl = Open("[Template]\n[Text1]\nRect=10,20\n[Text2]\nRect=1,2,x,4\n");
  auto r = tpl.GetObjectRect(ObjectKind::kText, 1);
  EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{10, 20, -1, -1}));
  // The x stops the scan, so the valid 4 after it is not read.
  r = tpl.GetObjectRect(ObjectKind::kText, 2);
  EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{1, 2, -1, -1}));
  r = tpl.GetObjectRect(ObjectKind::kText, 3);
  EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{9999, 9999, 9999, 9999}));
}

TEST_F(TemplateFileTest, NumbersStringsAndBuffers) {
  const std::string longText(1500, 'x');
  // The section text1 and the key RECT are found as Text1 and Rect, because lookups ignore case.
  auto tpl = Open("[Template]\nTextNum=\nImageNum=12abc\nBarcodeNum=" + std::string(300, '7') +
                  "\nTitle=" + longText + "\n[text1]\nRECT=1,2,3,4\nText=" + longText +
                  "\nRotate=oops\n[Barcode1]\nProtocol=1f\n");
  // A key with no value gives -1, an absent key gives 0, and 12abc gives the number it starts
  // with.
  EXPECT_EQ(tpl.GetObjectCount(ObjectKind::kText), -1);
  EXPECT_EQ(tpl.GetObjectCount(ObjectKind::k2DBarcode), 0);
  EXPECT_EQ(tpl.GetObjectCount(ObjectKind::kImage), 12);
  EXPECT_EQ(tpl.GetObjectCount(ObjectKind::kBarcode), -1);  // 258+ characters cannot be read
  // Longer values are cut, to 1023 characters for object strings and 999 for template strings.
  EXPECT_EQ(tpl.GetObjectString(ObjectKind::kText, 1, "Text").size(), 1023u);
  EXPECT_EQ(tpl.GetTemplateString("Title").size(), 999u);
  EXPECT_EQ(tpl.GetObjectRect(ObjectKind::kText, 1).Right, 3);
  EXPECT_EQ(tpl.GetObjectInt(ObjectKind::kText, 1, "Rotate"), 0);
  EXPECT_EQ(tpl.GetObjectHex(ObjectKind::kBarcode, 1, "Protocol"), 0x1f);
}

TEST_F(TemplateFileTest, FontSpec) {
  auto tpl =
      Open("[Text1]\nFont=Helsinki\n[Text2]\nFont=Helsinki,1,0,0,0,0,120,0\n[Text3]\nFont=Arial,5,x,3\n");
  FontSpec f = tpl.GetFont(1);
  EXPECT_EQ(f.Face, "Helsinki");
  EXPECT_EQ(f.Value1 + f.Value6, 0);
  f = tpl.GetFont(2);
  EXPECT_EQ(f.Value1, 1);
  EXPECT_EQ(f.Value6, 120);
  f = tpl.GetFont(3);
  EXPECT_EQ(f.Face, "Arial");
  EXPECT_EQ(f.Value1, 5);
  // The x ends the scan here too, so Value3 stays 0 although a 3 follows.
  EXPECT_EQ(f.Value2, 0);
  EXPECT_EQ(f.Value3, 0);
}

TEST_F(TemplateFileTest, LandscapeTurnsRectsAndRotations) {
  auto tpl = Open(
      "[Template]\nOrientation=1\nSize=400,0\n[Text1]\nRect=10,20,110,60\nRotate=0\n"
      "[Text2]\nRotate=90\n[Text3]\nRotate=180\n[Text4]\nRotate=270\n[Text5]\nRotate=45\n");
  auto r = tpl.GetObjectRect(ObjectKind::kText, 1);
  // The turn uses the label width of 400: left and right are the old 20 and 60, top is 400 - 110 =
  // 290 and bottom is 400 - 10 = 390.
  EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{20, 290, 60, 390}));
  // Landscape takes 90 degrees off, modulo 360, so 0 becomes 270. The unsupported 45 counts as 0
  // and gives 270 as well.
  const int expected[] = {270, 0, 90, 180, 270};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(tpl.GetRotation(ObjectKind::kText, i), expected[i - 1]) << i;
}

TEST_F(TemplateFileTest, ObjectSequenceAndPaths) {
  auto tpl = Open("[Template]\nTextNum=2\nBarcodeNum=1\n2DBarcodeNum=65537\nImageNum=2\n");
  // 65537 keeps its low 16 bits, which are 1, so the total is 2 + 1 + 1 + 2.
  EXPECT_EQ(tpl.TotalObjects(), 6u);  // counts are 16-bit
  const std::pair<ObjectKind, int> expected[] = {{ObjectKind::kText, 1},    {ObjectKind::kText, 2},
                                                 {ObjectKind::kBarcode, 1}, {ObjectKind::k2DBarcode, 1},
                                                 {ObjectKind::kImage, 1},   {ObjectKind::kImage, 2}};
  for (std::uint32_t p = 0; p < 6; ++p) {
    EXPECT_EQ(tpl.ObjectAt(p).kind, expected[p].first);
    EXPECT_EQ(tpl.ObjectAt(p).index, expected[p].second);
  }
  // A bare name is placed beside the template; one that already contains a folder stays as given.
  EXPECT_EQ(tpl.ResolvePath("logo.bmp"), dir_.File("logo.bmp"));
  EXPECT_EQ(tpl.ResolvePath("pics\\logo.bmp"), "pics\\logo.bmp");
  Context ctx;
  EXPECT_EQ(CTemplateFile(ctx, "C:\\labels\\a.ltx").ResolvePath("logo.bmp"), "C:\\labels\\logo.bmp");
}

TEST_F(TemplateFileTest, MissingFileReadsAsEmpty) {
  CTemplateFile tpl(ctx_, dir_.File("absent.ltx"));
  EXPECT_EQ(tpl.TotalObjects(), 0u);
  EXPECT_EQ(tpl.GetSize().LabelWidth, 9999);
}

TEST_F(TemplateFileTest, ANewVersionOfTheFileIsReadAgain) {
  const std::string path = dir_.Write("v.ltx", "[Template]\nTextNum=1\n");
  EXPECT_EQ(CTemplateFile(ctx_, path).GetObjectCount(ObjectKind::kText), 1);
  dir_.Write("v.ltx", "[Template]\nTextNum=22\n");
  // Both readers share the context and the path, so nothing remembered from the first read may
  // answer the second.
  EXPECT_EQ(CTemplateFile(ctx_, path).GetObjectCount(ObjectKind::kText), 22);
}

}  // namespace
}  // namespace qx::conv
