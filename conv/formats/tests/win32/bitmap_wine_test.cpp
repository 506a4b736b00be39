// Compares our reduction of bitmap files to one bit with the platform's:
// each file is loaded as a device-independent section with the Windows
// bitmap functions and fetched as a one-bit image; every pixel must be black
// for both or white for both.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bitmap_image.h"
#include "qx/testing/bmp_builder.h"

namespace qx::conv {
namespace {

using test::BmpLayout;
using test::BuildBmp;
using test::PackPixels;
using Rgb = std::array<std::uint8_t, 3>;

// Where Wine is known to read a file differently from the format (our
// reading holds): why, and how many pixels differ. The count is checked, so
// that a new difference fails as well as one that went away (then the entry
// goes too).
struct KnownDifference {
  const char* why;
  int pixels;
};

struct Fixture {
  std::string name;
  std::vector<std::uint8_t> file;
  KnownDifference known{nullptr, 0};
};

// Black pixels (true) of the platform's image, memory row 0 first; empty
// when the platform does not load the file. Bottom-up files are loaded from
// the file as device-independent sections. Top-down files are put into a
// section made from the file's own header (Wine's file loading leaves their
// pixels blank). Pixels are then fetched as a one-bit image and the colour
// table returned says which index is black; one-bit sources are fetched at
// 24 bits instead (Wine returns a wrong table for 12-byte headers there),
// their pixels having only the colours of their table.
std::vector<bool> PlatformBlack(const std::vector<std::uint8_t>& file, const std::string& path, int& width,
                                int& height) {
  const std::uint32_t headerSize = file[14] | file[15] << 8;
  const bool topDown = headerSize != 12 && (file[25] & 0x80) != 0;
  HBITMAP bmp = nullptr;
  if (topDown) {
    void* bits = nullptr;
    bmp = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(file.data() + 14), DIB_RGB_COLORS,
                           &bits, nullptr, 0);
    if (bmp == nullptr) return {};
    DIBSECTION ds{};
    GetObjectA(bmp, sizeof ds, &ds);
    const std::size_t offset =
        file[10] | file[11] << 8 | file[12] << 16 | static_cast<std::size_t>(file[13]) << 24;
    const std::size_t size =
        static_cast<std::size_t>(ds.dsBm.bmWidthBytes) * static_cast<std::size_t>(ds.dsBm.bmHeight);
    if (offset + size > file.size()) {
      DeleteObject(bmp);
      return {};
    }
    std::memcpy(bits, file.data() + offset, size);
    GdiFlush();
  } else {
    bmp = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (bmp == nullptr) return {};
  }
  BITMAP info{};
  GetObjectA(bmp, sizeof info, &info);
  width = info.bmWidth;
  height = info.bmHeight;
  const int depth = info.bmBitsPixel == 1 ? 24 : 1;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
  } bi{};
  bi.header.biSize = sizeof(BITMAPINFOHEADER);
  bi.header.biWidth = width;
  bi.header.biHeight = height;  // bottom-up
  bi.header.biPlanes = 1;
  bi.header.biBitCount = static_cast<WORD>(depth);
  bi.header.biCompression = BI_RGB;
  bi.colours[0] = {255, 255, 255, 0};
  bi.colours[1] = {0, 0, 0, 0};
  const std::size_t stride = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
  std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height));
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bmp, 0, static_cast<UINT>(height), bits.data(),
                             reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(bmp);
  if (rows != height) return {};
  bool black[2];
  for (int i = 0; i < 2; ++i) {
    const RGBQUAD c = bi.colours[i];
    black[i] = c.rgbRed + c.rgbGreen + c.rgbBlue <= 382;
  }
  std::vector<bool> out;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bits.data() + stride * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      if (depth == 24) {
        const std::size_t at = 3 * static_cast<std::size_t>(x);
        out.push_back(row[at] + row[at + 1] + row[at + 2] <= 382);
      } else {
        out.push_back(black[(row[x / 8] >> (7 - x % 8)) & 1]);
      }
    }
  }
  return out;
}

std::vector<bool> OurBlack(const CBitmapImage& img) {
  std::vector<bool> out;
  const MonoImage& m = img.Source();
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) out.push_back(IsPrinted(m.Bit(x, y), img.Polarity()));
  return out;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> f;
  std::mt19937 rng(2024);
  // Every 8-bit channel value that matters: a grey ramp plus random colours
  // and colours around the boundary.
  std::vector<Rgb> colours;
  colours.reserve(256 + 256 + 25 + 10);
  for (int g = 0; g < 256; ++g)
    colours.push_back(
        {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g)});
  for (int i = 0; i < 256; ++i)
    colours.push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                       static_cast<std::uint8_t>(rng())});
  for (int s = 370; s < 395; ++s)
    colours.push_back({static_cast<std::uint8_t>(s / 3), static_cast<std::uint8_t>(s / 3),
                       static_cast<std::uint8_t>(s - 2 * (s / 3))});
  for (Rgb c : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 0}, Rgb{0, 255, 255},
                Rgb{255, 0, 255}, Rgb{255, 127, 0}, Rgb{255, 128, 0}, Rgb{200, 100, 82}, Rgb{200, 100, 83}})
    colours.push_back(c);
  const int n = static_cast<int>(colours.size());
  const int w = 37;  // not a multiple of 8 or 32
  const int h = (n + w - 1) / w;
  auto colourAt = [&](int x, int y) { return colours[(y * w + x) % n]; };

  for (std::uint32_t headerSize : {12u, 40u, 108u, 124u}) {
    for (int height : {h, -h}) {
      if (headerSize == 12 && height < 0) continue;
      const std::string tag = std::to_string(headerSize) + (height < 0 ? " top-down" : "");
      BmpLayout s;
      s.headerSize = headerSize;
      s.width = w;
      s.height = height;
      s.depth = 24;
      s.data = PackPixels(w, h, 24, [&](int x, int y) {
        const Rgb c = colourAt(x, y);
        return static_cast<std::uint32_t>(c[2] | c[1] << 8 | c[0] << 16);
      });
      f.push_back({"24 bits " + tag, BuildBmp(s)});
      // 8 bits: 256 palette entries of random colours; 4 bits: 16 of them;
      // short tables with indices past them.
      s.depth = 8;
      s.palette.assign(colours.begin() + 256, colours.begin() + 512);
      s.data =
          PackPixels(w, h, 8, [&](int x, int y) { return static_cast<std::uint32_t>((y * w + x) % 256); });
      f.push_back({"8 bits " + tag, BuildBmp(s)});
      s.palette.assign(colours.begin() + 120, colours.begin() + 136);  // mid greys
      s.data = PackPixels(w, h, 8, [&](int x, int y) { return static_cast<std::uint32_t>((x + y) % 24); });
      if (headerSize != 12) f.push_back({"8 bits short table " + tag, BuildBmp(s)});
      s.depth = 4;
      s.data =
          PackPixels(w, h, 4, [&](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y) % 16); });
      f.push_back({"4 bits " + tag, BuildBmp(s)});
      s.depth = 1;
      for (bool blackFirst : {true, false}) {
        s.palette = blackFirst ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}
                               : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
        s.data = PackPixels(w, h, 1,
                            [&](int x, int y) { return static_cast<std::uint32_t>((x * x + y) % 3 == 0); });
        // Wine reads the 3-byte colour entries of a one-bit 12-byte header
        // wrongly; with white first its misreading happens to agree.
        const KnownDifference known =
            headerSize == 12 && blackFirst
                ? KnownDifference{"Wine reads the 3-byte colour entries of a one-bit 12-byte header wrongly",
                                  185}
                : KnownDifference{nullptr, 0};
        f.push_back({std::string("1 bit ") + (blackFirst ? "black first " : "white first ") + tag,
                     BuildBmp(s), known});
      }
      s.palette.clear();
      if (headerSize == 12) continue;
      // 16 bits: every 5-5-5 value near the boundary and random ones.
      s.depth = 16;
      s.data = PackPixels(w, h, 16, [&](int x, int y) {
        const int i = y * w + x;
        return i < 512 ? static_cast<std::uint32_t>(rng() & 0xFFFF)
                       : static_cast<std::uint32_t>(0x3DEF + (i % 64) * 0x21);
      });
      f.push_back({"16 bits 5-5-5 " + tag, BuildBmp(s)});
      s.compression = 3;
      s.bitFields = true;
      s.masks = {0xF800, 0x07E0, 0x001F};
      f.push_back({"16 bits 5-6-5 " + tag, BuildBmp(s)});
      s.masks = {0x0F00, 0x00F0, 0x000F};
      f.push_back({"16 bits 4-4-4 " + tag, BuildBmp(s)});
      s.compression = 0;
      s.bitFields = false;
      s.depth = 32;
      s.data = PackPixels(w, h, 32, [&](int x, int y) {
        const Rgb c = colourAt(x, y);
        return static_cast<std::uint32_t>(c[2] | c[1] << 8 | c[0] << 16) | (rng() & 0xFF000000u);
      });
      f.push_back({"32 bits " + tag, BuildBmp(s)});
      s.compression = 3;
      s.bitFields = true;
      s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
      f.push_back({"32 bits b-g-r fields " + tag, BuildBmp(s)});
      s.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
      s.data = PackPixels(w, h, 32, [&](int, int) { return static_cast<std::uint32_t>(rng()); });
      f.push_back({"32 bits 10-10-10 fields " + tag, BuildBmp(s)});
    }
  }

  // Run-length coded files.
  struct Rle {
    const char* name;
    int depth, width, height;
    std::vector<std::uint8_t> data;
  };
  const Rle rles[] = {
      {"rle8 runs, absolute, eol, eob", 8, 6, 2, {3, 1, 0, 3, 0, 1, 0, 0, 0, 0, 2, 1, 0, 1}},
      {"rle8 delta", 8, 6, 3, {0, 2, 2, 1, 2, 1, 0, 1}},
      {"rle8 clipped runs", 8, 4, 1, {9, 1, 0, 1}},
      {"rle8 clipped absolute run", 8, 4, 2, {0, 5, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1}},
      {"rle8 unterminated run", 8, 4, 2, {2, 1, 0, 0, 3, 1}},
      {"rle8 delta without its bytes", 8, 4, 1, {2, 1, 0, 2}},
      {"rle8 delta past the right edge", 8, 6, 2, {0, 2, 9, 0, 2, 1, 0, 0, 2, 1, 0, 1}},
      {"rle8 eol past the last row", 8, 3, 1, {0, 0, 3, 1, 0, 1}},
      {"rle8 index 0 black", 8, 5, 2, {2, 1, 0, 1}},
      {"rle4 runs", 4, 5, 1, {5, 0x10, 0, 1}},
      {"rle4 absolute", 4, 5, 2, {0, 3, 0x01, 0x10, 0, 0, 0, 5, 0x10, 0x10, 0x10, 0, 0, 1}},
  };
  for (const Rle& r : rles) {
    BmpLayout s;
    s.depth = static_cast<std::uint16_t>(r.depth);
    s.compression = r.depth == 8 ? 1 : 2;
    s.width = r.width;
    s.height = r.height;
    s.palette = std::string(r.name).find("index 0 black") != std::string::npos
                    ? std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}
                    : std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}};
    s.data = r.data;
    f.push_back({r.name, BuildBmp(s)});
  }
  // A larger RLE8 picture of mixed runs and literals over a grey palette.
  {
    BmpLayout s;
    s.depth = 8;
    s.compression = 1;
    s.width = 50;
    s.height = 20;
    s.palette.assign(colours.begin(), colours.begin() + 256);
    for (int y = 0; y < 20; ++y) {
      int x = 0;
      while (x < 50) {
        const int k = std::min(50 - x, 1 + static_cast<int>(rng() % 12));
        if (k >= 3 && rng() % 2) {
          s.data.push_back(0);
          s.data.push_back(static_cast<std::uint8_t>(k));
          for (int i = 0; i < k; ++i) s.data.push_back(static_cast<std::uint8_t>(rng()));
          if (k % 2) s.data.push_back(0);
        } else {
          s.data.push_back(static_cast<std::uint8_t>(k));
          s.data.push_back(static_cast<std::uint8_t>(rng()));
        }
        x += k;
      }
      s.data.insert(s.data.end(), {0, 0});
    }
    s.data.insert(s.data.end(), {0, 1});
    f.push_back({"rle8 grey picture", BuildBmp(s)});
  }
  return f;
}

TEST(BitmapReductionAgainstPlatform, EveryPixelAgrees) {
  const std::string dir = testing::TempDir();
  int compared = 0;
  for (const Fixture& fx : Fixtures()) {
    SCOPED_TRACE(fx.name);
    const std::string path = dir + "qx_wine_cmp.bmp";
    test::WriteFile(path, fx.file);
    int w = 0, h = 0;
    const std::vector<bool> platform = PlatformBlack(fx.file, path, w, h);
    CBitmapImage ours;
    const BitmapLoadResult loaded = ours.LoadFromMemory(fx.file);
    ASSERT_FALSE(platform.empty()) << "the platform did not load the file";
    ASSERT_EQ(loaded, BitmapLoadResult::kLoaded);
    ASSERT_EQ(w, ours.Source().width);
    ASSERT_EQ(h, ours.Source().height);
    const std::vector<bool> mine = OurBlack(ours);
    int differ = 0;
    if (fx.known.why != nullptr) {
      for (std::size_t i = 0; i < mine.size(); ++i) differ += mine[i] != platform[i];
      EXPECT_EQ(differ, fx.known.pixels) << "known difference: " << fx.known.why;
      continue;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (mine[i] != platform[i] && differ++ < 5) {
        ADD_FAILURE() << "pixel " << i % static_cast<std::size_t>(w) << "," << i / static_cast<std::size_t>(w)
                      << ": ours " << (mine[i] ? "black" : "white") << ", platform "
                      << (platform[i] ? "black" : "white");
      }
    }
    EXPECT_EQ(differ, 0);
    ++compared;
    (void)std::remove(path.c_str());
  }
  std::printf("compared %d bitmaps with the platform\n", compared);
}

// Files at the edges of the format, and whether we and the platform load
// them: where the platform loads a file we refuse, our refusal holds all the
// same (the format does not allow it); a change on either side fails.
TEST(BitmapReductionAgainstPlatform, RefusedFiles) {
  struct Bad {
    const char* name;
    BmpLayout layout;
    bool weLoad;
    bool platformLoads;
  };
  auto base = [] {
    BmpLayout s;
    s.width = 4;
    s.height = 4;
    s.data = PackPixels(4, 4, 24, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    return s;
  };
  std::vector<Bad> bad;
  auto add = [&](const char* name, bool weLoad, bool platformLoads, auto change) {
    BmpLayout s = base();
    change(s);
    bad.push_back({name, s, weLoad, platformLoads});
  };
  add("rle without its size", false, true, [](BmpLayout& s) {
    s.depth = 8;
    s.compression = 1;
    s.palette = {{0, 0, 0}};
    s.data = {0, 1};
    s.sizeImage = 0;
  });
  add("top-down rle", false, true, [](BmpLayout& s) {
    s.depth = 8;
    s.compression = 1;
    s.height = -4;
    s.palette = {{0, 0, 0}};
    s.data = {0, 1};
  });
  add("huge colour count on 24 bits", false, true, [](BmpLayout& s) {
    s.clrUsed = 0xFFFFFFFF;
    s.offBits = 54;
  });
  add("height larger than the data", false, true, [](BmpLayout& s) { s.height = 5; });
  add("bit fields on 24 bits", false, true, [](BmpLayout& s) {
    s.compression = 3;
    s.bitFields = true;
  });
  add("planes 2", false, false, [](BmpLayout& s) { s.planes = 2; });
  add("depth 2", false, false, [](BmpLayout& s) { s.depth = 2; });
  // 16 and 32 bits with a 12-byte header: loaded by both (the format's
  // depths apply to every header size).
  add("16 bits core header", true, true, [](BmpLayout& s) {
    s.headerSize = 12;
    s.depth = 16;
    s.data.assign(32, 0);
  });
  add("32 bits core header", true, true, [](BmpLayout& s) {
    s.headerSize = 12;
    s.depth = 32;
    s.data.assign(64, 0);
  });
  const std::string path = testing::TempDir() + "qx_wine_bad.bmp";
  for (const Bad& b : bad) {
    const auto file = BuildBmp(b.layout);
    test::WriteFile(path, file);
    CBitmapImage ours;
    const bool weLoad = ours.LoadFromMemory(file) == BitmapLoadResult::kLoaded;
    HANDLE h = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    const bool platformLoads = h != nullptr;
    if (h != nullptr) DeleteObject(h);
    EXPECT_EQ(weLoad, b.weLoad) << b.name;
    EXPECT_EQ(platformLoads, b.platformLoads) << b.name;
  }
  (void)std::remove(path.c_str());
}

}  // namespace
}  // namespace qx::conv
