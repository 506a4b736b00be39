/*
 * Runs ConvertBitmap on BMP files in a scratch folder and checks the output bytes, the error code
 * and what stays on disk. The expected body comes from loading the same picture through
 * CBitmapImage and BuildBitmapBody, so the first test covers the header and the assembly of the
 * file rather than the raster coding itself. The other tests separate a source that cannot be
 * loaded from an output that cannot be created.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bitmap_body.h"
#include "bitmap_image.h"
#include "drivers.h"
#include "qx/testing/bmp_builder.h"

namespace qx::conv {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class BitmapDriver : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name is fixed, so it is cleared first in case an aborted run left files behind.
    dir_ = fs::path(testing::TempDir()) / "qx_bitmap_driver";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// A 24-bit 17 x 5 picture: a black rectangle on white.
Bytes Picture() {
  test::BmpLayout s;
  s.width = 17;
  s.height = 5;
  s.depth = 24;
  s.data = test::PackPixels(17, 5, 24,
                            [](int x, int y) { return x >= 2 && x < 9 && y >= 1 && y < 4 ? 0u : 0xFFFFFFu; });
  return test::BuildBmp(s);
}

TEST_F(BitmapDriver, WritesTheHeaderAndTheCodedRaster) {
  const Bytes bmp = Picture();
  test::WriteFile(Path("logo.sample.bmp"), bmp);
  Context ctx;
  // A stale error is planted to show that a successful conversion clears it.
  ctx.lastError = kWrongPrinter;
  ASSERT_TRUE(ConvertBitmap(ctx, Path("logo.sample.bmp"), Path("out.xb3")));
  EXPECT_EQ(ctx.lastError, kNoError);

  CBitmapImage img;
  ASSERT_EQ(img.LoadFromMemory(bmp), BitmapLoadResult::kLoaded);
  Bytes body = BuildBitmapBody(img.Source(), img.Polarity());
  // The file holds an even number of body bytes, so an odd body gets one zero byte before the
  // comparison.
  if (body.size() % 2 != 0) body.push_back(0);
  const Bytes f = ReadAll(Path("out.xb3"));
  ASSERT_EQ(f.size(), 128 + body.size());
  EXPECT_EQ(Bytes(f.begin() + 128, f.end()), body);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), (Bytes{0x90, 0x80, '7', '2', '0', 0, 0x00, 0x08}));
  // The checksum is the sum of the bytes after the 128-byte header, cut to 16 bits and stored low
  // byte first at offset 14.
  unsigned sum = 0;
  for (std::size_t i = 128; i < f.size(); ++i) sum += f[i];
  EXPECT_EQ(f[14] | f[15] << 8, static_cast<int>(sum & 0xFFFF));
  EXPECT_EQ(f[16] | f[17] << 8, static_cast<int>(body.size()));
  // The stored name ends at the first dot of the file name, so "logo.sample.bmp" gives "logo" and
  // not "logo.sample".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32])), "logo");
  // The rectangle: rows 1..3 from the top (memory rows 3..1), bits 2..8.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{0, 0, 17, 0, 0, 0, 5, 0}));
}

TEST_F(BitmapDriver, BitmapThatCannotBeLoadedLeavesAnEmptyFile) {
  std::ofstream(Path("text.bmp")) << "this is not a bitmap";
  test::BmpLayout cut;
  // No pixel data is supplied for these dimensions, so the header promises far more than the file
  // holds.
  cut.width = cut.height = 100000;
  test::WriteFile(Path("huge.bmp"), test::BuildBmp(cut));
  for (const char* source : {"missing.bmp", "text.bmp", "huge.bmp"}) {
    Context ctx;
    EXPECT_FALSE(ConvertBitmap(ctx, Path(source), Path("out.xb3"))) << source;
    EXPECT_EQ(ctx.lastError, kBitmapUnreadable) << source;
    // The output is created even though the source fails, and it stays empty. It is removed below
    // so that the next source cannot pass on a file left by this one.
    ASSERT_TRUE(fs::exists(Path("out.xb3")));
    EXPECT_EQ(fs::file_size(Path("out.xb3")), 0u);
    fs::remove(Path("out.xb3"));
  }
}

TEST_F(BitmapDriver, OutputThatCannotBeCreatedIsAGeneralFailure) {
  test::WriteFile(Path("logo.bmp"), Picture());
  Context ctx;
  // The picture itself is valid, so the error can only come from the missing output folder.
  EXPECT_FALSE(ConvertBitmap(ctx, Path("logo.bmp"), Path("no-such-folder/out.xb3")));
  EXPECT_EQ(ctx.lastError, kGeneralFailure);
}

}  // namespace
}  // namespace qx::conv
