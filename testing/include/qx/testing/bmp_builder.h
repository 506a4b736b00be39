#pragma once
// Builds small .bmp files in memory for tests.
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qx::conv::test {

struct BmpLayout {
  std::uint32_t headerSize = 40;  // 12, 40, 52, 56, 108, 124 (or anything, for bad files)
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: top-down
  std::uint16_t planes = 1;
  std::uint16_t depth = 24;
  std::uint32_t compression = 0;
  std::int64_t clrUsed = -1;                         // -1: the palette's size
  std::vector<std::array<std::uint8_t, 3>> palette;  // r, g, b
  bool bitFields = false;                            // write masks (after a 40-byte header, or in it)
  std::array<std::uint32_t, 3> masks{};              // red, green, blue
  std::vector<std::uint8_t> data;                    // pixel data as stored in the file
  std::int64_t offBits = -1;                         // -1: right after the colour table
  std::int64_t sizeImage = -1;                       // -1: the data size
};

inline void PutLe(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> BuildBmp(const BmpLayout& s) {
  std::vector<std::uint8_t> f(14 + s.headerSize, 0);
  f[0] = 'B';
  f[1] = 'M';
  PutLe(f, 14, s.headerSize, 4);
  if (s.headerSize == 12) {
    PutLe(f, 18, static_cast<std::uint32_t>(s.width), 2);
    PutLe(f, 20, static_cast<std::uint32_t>(s.height), 2);
    PutLe(f, 22, s.planes, 2);
    PutLe(f, 24, s.depth, 2);
  } else {
    PutLe(f, 18, static_cast<std::uint32_t>(s.width), 4);
    PutLe(f, 22, static_cast<std::uint32_t>(s.height), 4);
    PutLe(f, 26, s.planes, 2);
    PutLe(f, 28, s.depth, 2);
    PutLe(f, 30, s.compression, 4);
    PutLe(
        f, 34,
        static_cast<std::uint32_t>(s.sizeImage >= 0 ? s.sizeImage : static_cast<std::int64_t>(s.data.size())),
        4);
    PutLe(f, 38, 2835, 4);
    PutLe(f, 42, 2835, 4);
    PutLe(
        f, 46,
        static_cast<std::uint32_t>(s.clrUsed >= 0 ? s.clrUsed : static_cast<std::int64_t>(s.palette.size())),
        4);
  }
  if (s.bitFields) {
    if (s.headerSize == 40) f.resize(f.size() + 12, 0);
    for (int i = 0; i < 3; ++i) PutLe(f, 14 + 40 + 4 * i, s.masks[i], 4);
  }
  auto palette = s.palette;
  // The 12-byte header has no colour count: its table is always full.
  if (s.headerSize == 12 && s.depth <= 8 && !palette.empty()) palette.resize(std::size_t{1} << s.depth);
  for (const auto& c : palette) {
    f.push_back(c[2]);
    f.push_back(c[1]);
    f.push_back(c[0]);
    if (s.headerSize != 12) f.push_back(0);
  }
  const std::uint32_t off =
      s.offBits >= 0 ? static_cast<std::uint32_t>(s.offBits) : static_cast<std::uint32_t>(f.size());
  PutLe(f, 10, off, 4);
  if (f.size() < off) f.resize(off, 0);
  f.insert(f.end(), s.data.begin(), s.data.end());
  PutLe(f, 2, static_cast<std::uint32_t>(f.size()), 4);
  return f;
}

// Uncompressed pixel data of `width` x |height| pixels at `depth` bits, file
// rows in file order (bottom-up for a positive height). `pixel(x, fileRow)`
// gives the stored value of a pixel.
inline std::vector<std::uint8_t> PackPixels(std::int32_t width, std::int32_t rows, int depth,
                                            const std::function<std::uint32_t(int, int)>& pixel) {
  const std::size_t stride = (static_cast<std::size_t>(width) * depth + 31) / 32 * 4;
  std::vector<std::uint8_t> data(stride * static_cast<std::size_t>(rows), 0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = data.data() + stride * y;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, y);
      switch (depth) {
        case 1:
          row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 == 0 ? 4 : 0));
          break;
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        default:
          for (int b = 0; b < depth / 8; ++b)
            row[x * (depth / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
  }
  return data;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The printer's reading of run-length coded bytes from `from` on: a count
// c <= 127 is followed by c + 1 literal bytes, a count above 127 repeats the
// next byte 257 - c times.
inline std::vector<std::uint8_t> DecodeRunLength(const std::vector<std::uint8_t>& coded,
                                                 std::size_t from = 0) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = from; i < coded.size();) {
    const std::uint8_t c = coded[i++];
    if (c <= 127) {
      out.insert(out.end(), coded.begin() + static_cast<std::ptrdiff_t>(i),
                 coded.begin() + static_cast<std::ptrdiff_t>(i + c + 1));
      i += c + 1;
    } else {
      out.insert(out.end(), 257 - c, coded[i++]);
    }
  }
  return out;
}

}  // namespace qx::conv::test
