#include "image_object.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "qx/testing/bmp_builder.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class ImageObjects : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / "qx_image_objects";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ctx_.scratch.printableArea = {0, 0, 1000, 500};
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const char* name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // A 2 x 2 one-bit bitmap, colour 0 black (0-bits printed): bottom row
  // "10", top row "01".
  void WriteBitmap(const char* name) {
    test::BmpLayout s;
    s.depth = 1;
    s.width = 2;
    s.height = 2;
    s.palette = {{0, 0, 0}, {255, 255, 255}};
    s.data = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    test::WriteFile((dir_ / name).string(), test::BuildBmp(s));
  }

  fs::path dir_;
  Context ctx_;
};

TEST_F(ImageObjects, PlacementInPortrait) {
  const std::string tpl = Write("p.ltx",
                                "[Template]\nUnit=203\nSize=500,0\nImageNum=3\n"
                                "[Image1]\nRect=10,20,60,120\n"
                                "[Image2]\nRect=2000,20,2100,120\n"
                                "[Image3]\nRect=10,20,200,120\n");
  CTemplateFile file(ctx_, tpl);
  struct Case {
    std::int32_t index, width;
    PlacementNumbers p;
  };
  const Case cases[] = {
      // Narrower than the 100-pixel bitmap: widened to 100 rows.
      {1, 100, {0, 99, 99, 0}},
      // Entirely outside the printable area: p0 = -d(L), p2 = -d(L) - 1.
      {2, 100, {-2000, 119, -2001, 120}},
      // Wider than the bitmap: the rectangle stands.
      {3, 100, {0, 99, 189, 0}},
  };
  for (const Case& c : cases) {
    const PlacementNumbers p = ComputePlacement(ctx_, file, c.index, c.width);
    EXPECT_EQ(p.p0, c.p.p0) << c.index;
    EXPECT_EQ(p.p1, c.p.p1) << c.index;
    EXPECT_EQ(p.p2, c.p.p2) << c.index;
    EXPECT_EQ(p.p3, c.p.p3) << c.index;
  }
  // Another unit: d(v) = MulDiv(v, 203, 100); the bitmap width goes back to
  // units with MulDiv(w, 100, 203).
  const std::string tpl100 =
      Write("u.ltx", "[Template]\nUnit=100\nSize=500,0\nImageNum=1\n[Image1]\nRect=10,20,60,120\n");
  CTemplateFile file100(ctx_, tpl100);
  const PlacementNumbers p = ComputePlacement(ctx_, file100, 1, 203);  // 100 units wide -> R = 110
  EXPECT_EQ(p.p0, 0);
  EXPECT_EQ(p.p2, 223 - 20 - 1);  // d(110) = 223, d(10) = 20
  EXPECT_EQ(p.p1, 244 - 41 - 1);  // d(120) = 244, d(20) = 41
  EXPECT_EQ(p.p3, 0);
}

TEST_F(ImageObjects, PlacementInLandscapeShiftsRectanglesAboveThePrintableTop) {
  ctx_.scratch.printableArea = {0, 50, 1000, 350};
  // Size 400: the file's (200, 20, 360, 60) turns into (20, 40, 60, 200),
  // 10 units above the printable top.
  const std::string tpl = Write("l.ltx",
                                "[Template]\nUnit=203\nOrientation=1\nSize=400,0\nImageNum=2\n"
                                "[Image1]\nRect=200,20,360,60\n"
                                "[Image2]\nRect=0,20,390,60\n");
  CTemplateFile file(ctx_, tpl);
  PlacementNumbers p = ComputePlacement(ctx_, file, 1, 30);
  EXPECT_EQ(p.p0, 0);
  EXPECT_EQ(p.p1, 200 - 50 - 1 + 10);
  EXPECT_EQ(p.p2, 60 - 20 - 1);
  EXPECT_EQ(p.p3, 10);
  // (20, 10, 60, 400): top clamped up (shift 40), bottom clamped to 350.
  p = ComputePlacement(ctx_, file, 2, 30);
  EXPECT_EQ(p.p1, 350 - 50 - 1 + 40);
  EXPECT_EQ(p.p3, 0 + 40);
}

TEST_F(ImageObjects, SectionStopsAtTheFirstBitmapThatCannotBeLoaded) {
  WriteBitmap("a.bmp");
  const std::string tpl = Write("s.ltx",
                                "[Template]\nUnit=203\nSize=500,0\nImageNum=3\n"
                                "[Image1]\nImageFile=a.bmp\nRect=0,0,2,2\n"
                                "[Image2]\nImageFile=missing.bmp\nRect=0,0,2,2\n"
                                "[Image3]\nImageFile=a.bmp\nRect=0,0,2,2\n");
  CTemplateFile file(ctx_, tpl);
  const std::string outPath = (dir_ / "out.xb3").string();
  {
    CDownloadWriter out(outPath, true);
    out.Begin();
    ctx_.scratch.imagePositions.fill(0);
    ctx_.scratch.imagePositions[0] = 128;  // raster-position field of image 1
    out.WriteDword(0);
    WriteImageSection(ctx_, file, out);
    out.Close();
  }
  EXPECT_EQ(ctx_.lastError, kBitmapUnreadable);
  const Bytes f = ReadAll(outPath);
  // Columns from the bottom up, 0-bits printed: column 0 "01" -> 40 00,
  // column 1 "10" -> 80 00.
  const Bytes expected = {136, 0, 0, 0, /*entry*/ 0, 0, 0, 0, 0x01, 0x40, 0x00, 0x01, 0x80, 0x00};
  ASSERT_EQ(f.size(), 128 + expected.size());
  EXPECT_EQ(Bytes(f.begin() + 128, f.end()), expected);
}

TEST_F(ImageObjects, LandscapeTemplatesTurnTheirBitmaps) {
  WriteBitmap("a.bmp");
  ctx_.scratch.printableArea = {0, 0, 1000, 400};
  // Size 400: (398, 0, 400, 2) turns into (0, 0, 2, 2).
  const std::string tpl = Write("t.ltx",
                                "[Template]\nUnit=203\nOrientation=1\nSize=400,0\nImageNum=1\n"
                                "[Image1]\nImageFile=a.bmp\nRect=398,0,400,2\n");
  CTemplateFile file(ctx_, tpl);
  const std::string outPath = (dir_ / "out.xb3").string();
  {
    CDownloadWriter out(outPath, true);
    WriteImageSection(ctx_, file, out);
    out.Close();
  }
  EXPECT_EQ(ctx_.lastError, kNoError);
  // Turned counter-clockwise, the printed pixels of the source (top-left,
  // bottom-right) land at the bottom-left and top-right: column 0 prints
  // its bottom pixel (80 00), column 1 its top pixel (40 00).
  const Bytes expected = {0, 0, 0, 0, 0x01, 0x80, 0x00, 0x01, 0x40, 0x00};
  EXPECT_EQ(ReadAll(outPath), expected);
}

TEST_F(ImageObjects, NoImagesWriteNothing) {
  const std::string tpl = Write("n.ltx", "[Template]\nUnit=203\nImageNum=0\nTextNum=1\n");
  CTemplateFile file(ctx_, tpl);
  const std::string outPath = (dir_ / "out.xb3").string();
  {
    CDownloadWriter out(outPath, true);
    WriteImageSection(ctx_, file, out);
    out.Close();
  }
  EXPECT_TRUE(ReadAll(outPath).empty());
  EXPECT_EQ(ctx_.lastError, kNoError);
}

}  // namespace
}  // namespace qx::conv
