/*
 * Turns bitmap files or buffers into one-bit images and rotates them. Both load entry points wrap
 * their bytes in a Reader and hand it to LoadFrom, which reads the headers, then the colour table,
 * checks that the pixel data lies inside the input, and only then allocates the image and decodes
 * into it. Uncompressed data goes row by row, run-length data through a block cursor. Read and
 * allocation exceptions become result codes in the entry points. LoadFrom drops an earlier
 * rotation, so Rotate has to follow the load.
 */
#include "bitmap_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "binary_file.h"

namespace qx::conv {

void MonoImage::Reset(std::int32_t w, std::int32_t h) {
  width = w;
  height = h;
  stride = StrideFor(w);
  // Clears every bit, padding included, even when the image is reused; the per-pixel decoders of
  // uncompressed data rely on it and write black pixels only.
  bits.assign(stride * static_cast<std::size_t>(h), 0);
}

// Random access to the bytes of a bitmap file or buffer.
class CBitmapImage::Reader {
 public:
  virtual ~Reader() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `n` bytes at `offset`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, void* data, std::size_t n) = 0;
};

namespace {

// Keeps a view, not a copy, so the bytes have to outlive the reader.
class MemoryReader : public CBitmapImage::Reader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint64_t Size() const override { return data_.size(); }
  bool ReadAt(std::uint64_t offset, void* data, std::size_t n) override {
    // Comparing with the bytes left avoids offset + n, which could wrap. With 100 bytes and offset
    // 90, n = 10 passes and n = 11 fails.
    if (offset > data_.size() || n > data_.size() - offset) return false;
    if (n != 0) std::memcpy(data, data_.data() + offset, n);
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
};

class FileReader : public CBitmapImage::Reader {
 public:
  explicit FileReader(const std::string& path) : file_(path, CBinaryFile::Mode::kRead) {}
  std::uint64_t Size() const override { return static_cast<std::uint64_t>(file_.Length()); }
  bool ReadAt(std::uint64_t offset, void* data, std::size_t n) override {
    if (offset > Size() || n > Size() - offset) return false;
    file_.Seek(static_cast<std::int64_t>(offset));
    return file_.Read(data, n) == n;
  }

 private:
  CBinaryFile file_;
};

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Dword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::size_t kFileHeaderSize = 14;

// Black when nearer to black than to white on 8-bit channels.
bool IsBlack(unsigned r, unsigned g, unsigned b) { return r + g + b <= 382; }

// One colour channel of a bit-field pixel: the lowest run of set bits of its
// mask, widened to 8 bits as the platform does (top bits to the top of the
// byte, OR-ed with the byte shifted right by the field length).
struct Channel {
  int shift = 0;
  int length = 0;

  // Counts the zeros below the lowest set bit, then the ones from there up: 0x07E0 gives shift 5
  // and length 6.
  static Channel FromMask(std::uint32_t mask) {
    Channel c;
    // Without a set bit the first loop would find no end; length 0 makes Expand return 0.
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1) == 0) ++c.shift;
    while (c.shift + c.length < 32 && ((mask >> (c.shift + c.length)) & 1) != 0) ++c.length;
    return c;
  }

  unsigned Expand(std::uint32_t pixel) const {
    if (length == 0) return 0;
    std::uint32_t v = pixel >> shift;
    if (length < 32) v &= (std::uint32_t{1} << length) - 1;
    unsigned byte;
    if (length >= 8) {
      byte = static_cast<unsigned>(v >> (length - 8)) & 0xFF;
    } else {
      // A 5-bit 0x1F becomes 0xF8, then 0xF8 | 0x07 = 0xFF, so full intensity stays full; 0x10
      // becomes 0x84.
      byte = static_cast<unsigned>(v << (8 - length)) & 0xFF;
      byte |= byte >> length;
    }
    return byte;
  }
};

// Filled by ReadHeader. After it succeeds, both sides are positive and bounded, but dataStart is
// not yet checked against the input's size.
struct Header {
  std::uint32_t headerSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool topDown = false;
  int depth = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t sizeImage = 0;
  std::uint64_t colours = 0;  // colour-table entries
  std::size_t entrySize = 4;  // 3 for the 12-byte header
  std::uint64_t tableStart = 0;
  std::uint64_t dataStart = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

// Reads and checks the headers; false when the file cannot be loaded.
bool ReadHeader(CBitmapImage::Reader& in, Header& h) {
  std::uint8_t fh[kFileHeaderSize + 4];
  if (!in.ReadAt(0, fh, sizeof fh)) return false;
  if (fh[0] != 'B' || fh[1] != 'M') return false;
  const std::uint32_t offBits = Dword(fh + 10);
  h.headerSize = Dword(fh + 14);
  // Accepting these sizes only also keeps the read below within the 124 bytes of ih.
  switch (h.headerSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
      break;
    default:
      return false;
  }
  std::uint8_t ih[124];
  if (!in.ReadAt(kFileHeaderSize, ih, h.headerSize)) return false;

  // 64 bits wide so that negating the smallest 32-bit height, -2147483648, cannot overflow.
  std::int64_t height;
  unsigned planes;
  std::uint32_t clrUsed = 0;
  if (h.headerSize == 12) {
    // The short header has unsigned 16-bit sides and no compression or colour count, so its rows
    // are bottom-up and its table has the full size.
    h.width = Word(ih + 4);
    height = Word(ih + 6);
    planes = Word(ih + 8);
    h.depth = Word(ih + 10);
    h.entrySize = 3;
  } else {
    h.width = static_cast<std::int32_t>(Dword(ih + 4));
    height = static_cast<std::int32_t>(Dword(ih + 8));
    planes = Word(ih + 12);
    h.depth = Word(ih + 14);
    h.compression = Dword(ih + 16);
    h.sizeImage = Dword(ih + 20);
    clrUsed = Dword(ih + 32);
  }
  if (planes != 1) return false;
  if (h.depth != 1 && h.depth != 4 && h.depth != 8 && h.depth != 16 && h.depth != 24 && h.depth != 32)
    return false;
  if (height < 0) {
    h.topDown = true;
    height = -height;
  }
  if (h.width <= 0 || height == 0 || h.width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  h.height = static_cast<std::int32_t>(height);
  // The product is taken in 64 bits, as two permitted sides can pass 2^31. 8192 x 8192 is exactly
  // the limit and passes.
  if (static_cast<std::int64_t>(h.width) * h.height > kMaxBitmapPixels) return false;

  switch (h.compression) {
    case kRgb:
      break;
    case kRle8:
      if (h.depth != 8 || h.topDown) return false;
      break;
    case kRle4:
      if (h.depth != 4 || h.topDown) return false;
      break;
    case kBitFields:
      if (h.depth != 16 && h.depth != 32) return false;
      break;
    default:
      return false;
  }

  h.tableStart = kFileHeaderSize + h.headerSize;
  if (h.compression == kBitFields) {
    // The 40-byte header is followed by three masks, which push the colour table back by 12 bytes;
    // longer headers hold them at offset 40.
    if (h.headerSize == 40) {
      std::uint8_t m[12];
      if (!in.ReadAt(h.tableStart, m, sizeof m)) return false;
      for (int i = 0; i < 3; ++i) h.masks[i] = Dword(m + 4 * static_cast<std::size_t>(i));
      h.tableStart += 12;
    } else {
      for (int i = 0; i < 3; ++i) h.masks[i] = Dword(ih + 40 + 4 * static_cast<std::size_t>(i));
    }
  } else if (h.depth == 16) {
    h.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (h.depth == 32) {
    h.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }

  if (h.depth <= 8) {
    const std::uint64_t full = std::uint64_t{1} << h.depth;
    // A count above what the depth can index is cut: 1000 at 4 bits becomes 16, so LoadFrom's
    // 256-entry array is never overrun.
    h.colours = clrUsed == 0 ? full : std::min<std::uint64_t>(clrUsed, full);
  } else {
    h.colours = clrUsed;
  }
  const std::uint64_t tableEnd = h.tableStart + h.colours * h.entrySize;
  if (tableEnd > in.Size()) return false;
  // Example with offBits 0: a 40-byte header at 8 bits with a colour count of 0 puts the data at
  // 14 + 40 + 256 * 4 = 1078.
  h.dataStart = offBits == 0 ? tableEnd : offBits;
  return true;
}

// Cursor over the run-length coded data of a bitmap, read in blocks.
class ByteCursor {
 public:
  ByteCursor(CBitmapImage::Reader& in, std::uint64_t start, std::uint64_t length)
      : in_(in), next_(start), left_(length) {}
  // Unfetched bytes plus the unread part of the block. DecodeRle tests this before taking bytes,
  // since Take throws when nothing is left.
  std::uint64_t Remaining() const { return left_ + (have_ - at_); }
  std::uint8_t Take() {
    if (at_ == have_) Refill();
    return block_[at_++];
  }
  void Skip(std::uint64_t n) {
    while (n > 0) {
      if (at_ == have_) Refill();
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, have_ - at_));
      at_ += step;
      n -= step;
    }
  }

 private:
  void Refill() {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, block_.size()));
    if (n == 0 || !in_.ReadAt(next_, block_.data(), n)) throw FileError("bitmap data cut off");
    next_ += n;
    left_ -= n;
    at_ = 0;
    have_ = n;
  }

  CBitmapImage::Reader& in_;
  std::uint64_t next_;
  std::uint64_t left_;
  std::array<std::uint8_t, 4096> block_{};
  std::size_t at_ = 0;
  std::size_t have_ = 0;
};

// Writes one pixel's black/white value into a mono image.
inline void PutPixel(MonoImage& img, std::int32_t x, std::int32_t row, bool black) {
  // No bounds check: x and row must lie in the image. x = 10 selects byte 1 and bit 0x20.
  std::uint8_t& b = img.Row(row)[x >> 3];
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  // White has to clear the bit, because run-length data may draw over a black background or over
  // earlier pixels.
  b = black ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
}

// Decodes RLE4/RLE8 data as the platform does: runs and literals are drawn
// left to right, nothing past the right edge or the last row; a span drawn
// since the last end-of-line, end-of-bitmap or delta code is kept only when
// such a code follows it; pixels never drawn keep colour index 0.
void DecodeRle(ByteCursor& in, const Header& h, const std::array<bool, 256>& black, MonoImage& img) {
  const bool rle4 = h.compression == kRle4;
  const std::int32_t w = h.width;
  if (black[0]) {
    // Pixels never drawn keep index 0: start with its colour everywhere.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
    // Leaves the padding bits 0: a width of 10 gives two bytes and a tail of 0xC0.
    const std::uint8_t tail = static_cast<std::uint8_t>((w & 7) == 0 ? 0xFF : 0xFF << (8 - (w & 7)));
    for (std::int32_t row = 0; row < h.height; ++row) {
      std::memset(img.Row(row), 0xFF, rowBytes);
      img.Row(row)[rowBytes - 1] = tail;
    }
  }

  // [left, right) is the pending span. It lies on one row, since each code that changes the row
  // empties it first.
  std::int32_t x = 0, row = 0, left = 0, right = 0;
  auto revertPending = [&] {
    for (std::int32_t i = left; i < right; ++i) PutPixel(img, i, row, black[0]);
  };
  while (in.Remaining() >= 2) {
    const std::uint8_t count = in.Take();
    const std::uint8_t data = in.Take();
    if (count != 0) {
      // x never exceeds w, so n is at least 0; at the right edge the run is consumed without
      // drawing.
      const std::int32_t n = std::min<std::int32_t>(count, w - x);
      for (std::int32_t j = 0; j < n; ++j) {
        // A 4-bit run alternates the two halves of its byte: 0x1F draws 1, 15, 1, 15.
        const unsigned index = rle4 ? ((j & 1) == 0 ? data >> 4 : data & 0x0F) : data;
        PutPixel(img, x + j, row, black[index]);
      }
      x += n;
      right = x;
      continue;
    }
    if (data < 3) {
      // Commit the pending span (already drawn), then act on the code.
      if (data == 0) {
        left = right = x = 0;
        if (++row >= h.height) return;
      } else if (data == 1) {
        return;
      } else {
        if (in.Remaining() < 2) {
          left = right = x;  // the span before the delta is committed
          return;
        }
        const std::uint8_t dx = in.Take();
        const std::uint8_t dy = in.Take();
        x = std::min<std::int32_t>(x + dx, w);
        left = right = x;
        row += dy;
        if (row >= h.height) return;
      }
      continue;
    }
    // Absolute mode: `data` pixels follow, padded to a word.
    const std::uint64_t bytes = rle4 ? (data + 1u) / 2 : data;
    // A literal that is cut short is not drawn at all, and the pending span before it is taken
    // back.
    if (bytes > in.Remaining()) {
      revertPending();
      return;
    }
    const std::int32_t n = std::min<std::int32_t>(data, w - x);
    std::uint8_t current = 0;
    // Runs over all pixels, also those past the edge, so the cursor stays in step with the codes.
    for (std::int32_t j = 0; j < data; ++j) {
      unsigned index;
      if (rle4) {
        if ((j & 1) == 0) current = in.Take();
        index = (j & 1) == 0 ? current >> 4 : current & 0x0F;
      } else {
        index = in.Take();
      }
      if (j < n) PutPixel(img, x + j, row, black[index]);
    }
    // Three 8-bit pixels take 3 bytes and one pad byte; a missing pad at the end of the data is
    // tolerated.
    if ((bytes & 1) != 0 && in.Remaining() > 0) in.Skip(1);
    x += n;
    right = x;
  }
  revertPending();
}

}  // namespace

BitmapLoadResult CBitmapImage::Load(Context& ctx, const std::string& path) {
  BitmapLoadResult result;
  try {
    FileReader reader(path);
    result = LoadFrom(reader);
  } catch (const FileError&) {
    result = BitmapLoadResult::kNotLoadable;
  } catch (const std::bad_alloc&) {
    result = BitmapLoadResult::kOutOfMemory;
  }
  // A file that cannot be opened fails before LoadFrom clears loaded_, so it is cleared here.
  if (result != BitmapLoadResult::kLoaded) {
    loaded_ = false;
    source_ = MonoImage{};
  } else {
    // Only a successful file load touches the context; LoadFromMemory leaves the polarity there as
    // it was.
    ctx.scratch.bitmapPolarity = polarity_;
  }
  return result;
}

BitmapLoadResult CBitmapImage::LoadFromMemory(std::span<const std::uint8_t> data) {
  MemoryReader reader(data);
  try {
    return LoadFrom(reader);
  } catch (const FileError&) {
    return BitmapLoadResult::kNotLoadable;
  } catch (const std::bad_alloc&) {
    return BitmapLoadResult::kOutOfMemory;
  }
}

BitmapLoadResult CBitmapImage::LoadFrom(Reader& in) {
  // Cleared first so that an early return or exception leaves the object unloaded; loaded_ is set
  // again only after decoding has finished.
  loaded_ = false;
  rotated_ = false;
  rotatedImage_ = MonoImage{};
  Header h;
  if (!ReadHeader(in, h)) return BitmapLoadResult::kNotLoadable;

  // Colour table (at most 256 entries here) reduced to black and white;
  // indices past the table read black.
  std::array<bool, 256> black;
  black.fill(true);
  std::array<std::uint8_t, 3> entry0{};
  if (h.depth <= 8) {
    std::vector<std::uint8_t> table(static_cast<std::size_t>(h.colours * h.entrySize));
    if (!in.ReadAt(h.tableStart, table.data(), table.size())) return BitmapLoadResult::kNotLoadable;
    for (std::size_t i = 0; i < h.colours; ++i) {
      const std::uint8_t* e = table.data() + i * h.entrySize;
      black[i] = IsBlack(e[2], e[1], e[0]);
    }
    if (h.colours > 0) std::copy_n(table.data(), 3, entry0.begin());
  }

  const bool rle = h.compression == kRle4 || h.compression == kRle8;
  // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, so 32 bytes.
  const std::uint64_t fileStride = (static_cast<std::uint64_t>(h.width) * h.depth + 31) / 32 * 4;
  std::uint64_t dataLength;
  if (rle) {
    // The coded size is required; the data must lie inside the file.
    dataLength = h.sizeImage;
    if (dataLength == 0) return BitmapLoadResult::kNotLoadable;
  } else {
    dataLength = fileStride * static_cast<std::uint64_t>(h.height);
  }
  // The first test keeps the subtraction from wrapping. Both come before the allocation, so a
  // header that promises more data than there is costs no image buffer.
  if (h.dataStart > in.Size() || dataLength > in.Size() - h.dataStart) return BitmapLoadResult::kNotLoadable;

  source_.Reset(h.width, h.height);
  depth_ = h.depth;

  if (rle) {
    ByteCursor cursor(in, h.dataStart, dataLength);
    DecodeRle(cursor, h, black, source_);
    polarity_ = 1;
    loaded_ = true;
    return BitmapLoadResult::kLoaded;
  }

  // 16-bit pixels: a table of all 65536 values, each channel widened from its
  // field and kept to 5 bits before the nearest-colour choice.
  std::vector<bool> black16;
  const Channel red = Channel::FromMask(h.masks[0]);
  const Channel green = Channel::FromMask(h.masks[1]);
  const Channel blue = Channel::FromMask(h.masks[2]);
  if (h.depth == 16) {
    black16.resize(65536);
    for (std::uint32_t p = 0; p < 65536; ++p) {
      // The low three bits are dropped, so white sums to 744 and 370 lies just under half. In
      // 5-5-5 pixels, grey 15 gives 3 * 120 = 360, black; grey 16 gives 3 * 128 = 384, white.
      black16[p] = ((red.Expand(p) & 0xF8) + (green.Expand(p) & 0xF8) + (blue.Expand(p) & 0xF8)) <= 370;
    }
  }

  std::vector<std::uint8_t> row(static_cast<std::size_t>(fileStride));
  const std::size_t rowBytes = (static_cast<std::size_t>(h.width) + 7) / 8;
  const std::uint8_t tailMask =
      static_cast<std::uint8_t>((h.width & 7) == 0 ? 0xFF : 0xFF << (8 - (h.width & 7)));
  for (std::int32_t fileRow = 0; fileRow < h.height; ++fileRow) {
    if (!in.ReadAt(h.dataStart + fileStride * static_cast<std::uint64_t>(fileRow), row.data(), row.size())) {
      return BitmapLoadResult::kNotLoadable;
    }
    // Memory rows run bottom-up, so a top-down file of 3 rows fills rows 2, 1, 0.
    const std::int32_t memoryRow = h.topDown ? h.height - 1 - fileRow : fileRow;
    std::uint8_t* out = source_.Row(memoryRow);
    const std::uint8_t* p = row.data();
    switch (h.depth) {
      case 1:
        std::memcpy(out, p, rowBytes);
        out[rowBytes - 1] &= tailMask;
        break;
      case 4:
        for (std::int32_t x = 0; x < h.width; ++x) {
          const unsigned index = (x & 1) == 0 ? p[x >> 1] >> 4 : p[x >> 1] & 0x0F;
          if (black[index]) PutPixel(source_, x, memoryRow, true);
        }
        break;
      case 8:
        for (std::int32_t x = 0; x < h.width; ++x)
          if (black[p[x]]) PutPixel(source_, x, memoryRow, true);
        break;
      case 16:
        for (std::int32_t x = 0; x < h.width; ++x)
          if (black16[Word(p + 2 * static_cast<std::size_t>(x))]) PutPixel(source_, x, memoryRow, true);
        break;
      case 24:
        for (std::int32_t x = 0; x < h.width; ++x) {
          const std::uint8_t* q = p + 3 * static_cast<std::size_t>(x);
          if (IsBlack(q[2], q[1], q[0])) PutPixel(source_, x, memoryRow, true);
        }
        break;
      case 32:
        for (std::int32_t x = 0; x < h.width; ++x) {
          const std::uint32_t v = Dword(p + 4 * static_cast<std::size_t>(x));
          if (IsBlack(red.Expand(v), green.Expand(v), blue.Expand(v))) PutPixel(source_, x, memoryRow, true);
        }
        break;
    }
  }
  // One-bit files keep their bits: entry 0 black means 0-bits are printed.
  // Reduced images hold 1 for black, and black is printed.
  polarity_ = h.depth == 1 ? (entry0[0] == 0 && entry0[1] == 0 && entry0[2] == 0 ? 0 : 1) : 1;
  loaded_ = true;
  return BitmapLoadResult::kLoaded;
}

void CBitmapImage::Rotate() {
  const MonoImage& src = source_;
  MonoImage rot;
  rot.Reset(src.height, src.width);
  for (std::int32_t y = 0; y < src.height; ++y) {
    const std::uint8_t* r = src.Row(y);
    // The pixel at x, memory row y goes to column height - 1 - y, memory row x. In a 3 x 2 image
    // the top left pixel (0, row 1) lands at (0, row 0), the bottom left.
    const std::int32_t column = src.height - 1 - y;
    for (std::int32_t x = 0; x < src.width; ++x) {
      if ((r[x >> 3] >> (7 - (x & 7))) & 1) rot.SetBit(column, x);
    }
  }
  // The result is built aside, so a failed allocation keeps the earlier state. source_ is not
  // changed, so a second call gives the same turn, not a further one.
  rotatedImage_ = std::move(rot);
  rotated_ = true;
}

}  // namespace qx::conv
