// Decoders of one-bit rasters: the bitmap body (type 2048) and the image
// section of a template body. Rows are run-length decoded back to bits and
// shown as a small picture ('#' printed, '.' blank).
#include <algorithm>

#include "inspect.h"

namespace qx::conv::inspect {
namespace {

// Largest picture shown; a larger raster is cut with a note.
constexpr std::size_t kPictureColumns = 80;
constexpr std::size_t kPictureRows = 60;
// Largest decoded raster kept: the largest bitmap body (832 rows of 7992
// bits) and the largest image block (7992 rows of 832 bits) both fit.
constexpr std::size_t kMaxDecoded = 1u << 20;

struct Decoded {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;   // coded bytes consumed
  bool cutShort = false;  // the coded data ended inside a run or literal
  bool capped = false;    // decoding stopped at the wanted size or kMaxDecoded
};

// Decodes run-length coded bytes until `want` bytes are produced (at most
// kMaxDecoded) or the coded bytes end. A control byte 0..127 copies the
// next c + 1 bytes; 128..255 repeats the next byte 257 - c times.
Decoded RunLengthDecode(Bytes coded, std::size_t want) {
  Decoded d;
  want = std::min(want, kMaxDecoded);
  std::size_t i = 0;
  while (i < coded.size() && d.bytes.size() < want) {
    const std::uint8_t c = coded[i++];
    if (c < 128) {
      std::size_t n = static_cast<std::size_t>(c) + 1;
      if (coded.size() - i < n) {
        d.cutShort = true;
        n = coded.size() - i;
      }
      const std::size_t keep = std::min(n, want - d.bytes.size());
      d.bytes.insert(d.bytes.end(), coded.begin() + static_cast<std::ptrdiff_t>(i),
                     coded.begin() + static_cast<std::ptrdiff_t>(i + keep));
      i += n;
    } else {
      if (i >= coded.size()) {
        d.cutShort = true;
        break;
      }
      const std::uint8_t b = coded[i++];
      const std::size_t n = std::min<std::size_t>(257u - c, want - d.bytes.size());
      d.bytes.insert(d.bytes.end(), n, b);
    }
  }
  d.used = i;
  d.capped = d.bytes.size() >= want && i < coded.size();
  return d;
}

bool Bit(const std::vector<std::uint8_t>& raster, std::size_t rowBytes, std::size_t row, std::size_t bit) {
  const std::size_t at = row * rowBytes + bit / 8;
  return at < raster.size() && (raster[at] >> (7 - bit % 8) & 1) != 0;
}

// Rows of a bitmap body: row 0 is the top image row, bit 0 its leftmost
// pixel; the picture is the raster as it is.
void PictureOfRows(const std::vector<std::uint8_t>& raster, std::size_t rowBytes, std::size_t rows,
                   std::size_t bits, std::ostream& out, const std::string& indent) {
  const std::size_t showRows = std::min(rows, kPictureRows), showBits = std::min(bits, kPictureColumns);
  for (std::size_t r = 0; r < showRows; ++r) {
    std::string line;
    for (std::size_t b = 0; b < showBits; ++b) line.push_back(Bit(raster, rowBytes, r, b) ? '#' : '.');
    out << indent << line << "\n";
  }
  if (showRows < rows || showBits < bits) {
    out << indent << "(picture cut to the top-left " << showBits << " x " << showRows << ")\n";
  }
}

// Rows of a template image: raster row i is image column i, bit j of a row
// is the image's row j counted from the bottom. The picture is turned back
// upright: one column per raster row, the bottom line is bit 0.
void PictureOfColumns(const std::vector<std::uint8_t>& raster, std::size_t rowBytes, std::size_t rows,
                      std::size_t bits, std::ostream& out, const std::string& indent) {
  const std::size_t showCols = std::min(rows, kPictureColumns), showLines = std::min(bits, kPictureRows);
  for (std::size_t line = showLines; line-- > 0;) {
    std::string text;
    for (std::size_t col = 0; col < showCols; ++col)
      text.push_back(Bit(raster, rowBytes, col, line) ? '#' : '.');
    out << indent << text << "\n";
  }
  if (showCols < rows || showLines < bits) {
    out << indent << "(picture cut to the bottom-left " << showCols << " x " << showLines << ")\n";
  }
}

// One raster block of a template image, `bits` bits per row, running to
// the end of `block`.
void ImageBlock(Bytes block, std::size_t bits, std::ostream& out) {
  const std::size_t rowBytes = bits == 0 ? 0 : 2 * ((bits + 15) / 16);
  const Decoded d = RunLengthDecode(block, kMaxDecoded);
  out << "    raster block: " << block.size() << " coded bytes, " << d.bytes.size() << " bytes decoded";
  if (d.cutShort) out << " (the coded data ends inside a run)";
  if (d.capped) out << " (decoding stopped at " << kMaxDecoded << " bytes)";
  out << "\n";
  if (rowBytes == 0) {
    if (!d.bytes.empty()) out << "    (no row length known for these bytes)\n";
    return;
  }
  const std::size_t rows = d.bytes.size() / rowBytes;
  out << "    " << rows << " rows of " << bits << " bits (" << rowBytes << " bytes): image " << rows << " x "
      << bits << " dots";
  if (d.bytes.size() % rowBytes != 0) out << " (" << d.bytes.size() % rowBytes << " bytes left over)";
  if (rows > 7992) out << " (more than 7992 rows)";
  out << "\n";
  PictureOfColumns(d.bytes, rowBytes, rows, bits, out, "    ");
}

}  // namespace

void InspectImageSection(Bytes section, std::ostream& out) { InspectImageSection(section, 0, {}, out); }

void InspectImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                         std::ostream& out) {
  std::size_t pos = 0;
  for (std::size_t k = 0; pos < section.size(); ++k) {
    out << "  image entry " << k << "\n";
    Cursor c(section.subspan(pos));
    std::uint16_t z0 = 1, z1 = 1;
    if (!c.Word(z0) || !c.Word(z1)) {
      out << "    (" << section.size() - pos << " bytes, too short for an entry)\n";
      HexDump(section.subspan(pos), out, "    ", 16);
      return;
    }
    if (z0 != 0 || z1 != 0)
      out << "    (entry starts with " << Hex(z0, 4) << " " << Hex(z1, 4) << ", not two zero words)\n";
    const std::size_t start = pos + 4;
    std::size_t end = section.size();
    const ImageRef* ref = k < refs.size() ? &refs[k] : nullptr;
    if (ref != nullptr) {
      const std::uint64_t expected = static_cast<std::uint64_t>(sectionOffset) + start;
      if (ref->rasterOffset != expected) {
        out << "    (index entry puts the raster at " << ref->rasterOffset << "; the block starts at "
            << expected << ")\n";
      }
    }
    // The block ends where the next image's entry begins: four bytes before
    // the next raster position, when that lies inside the section.
    if (k + 1 < refs.size()) {
      const std::uint64_t next = refs[k + 1].rasterOffset;
      if (next >= static_cast<std::uint64_t>(sectionOffset) + start + 4 &&
          next - sectionOffset - 4 <= section.size()) {
        end = static_cast<std::size_t>(next - sectionOffset - 4);
      }
    }
    out << "    raster at file offset " << sectionOffset + start << "\n";
    if (ref == nullptr) {
      out << "    (no index entry gives this block's row length)\n";
      HexDump(section.subspan(start, end - start), out, "    ", 64);
    } else {
      ImageBlock(section.subspan(start, end - start), ref->bits, out);
    }
    pos = end;
  }
  if (refs.size() > 0 && section.empty())
    out << "  (no image entries, " << refs.size() << " images indexed)\n";
}

void InspectBitmapBody(Bytes body, std::ostream& out) {
  out << "bitmap body\n";
  Cursor c(body);
  std::uint16_t w[4] = {};
  for (auto& v : w) {
    if (!c.Word(v)) {
      out << "  (too short for its four words: " << body.size() << " bytes)\n";
      HexDump(body, out, "  ");
      return;
    }
  }
  const std::size_t bits = w[1], rows = w[3];
  out << "  width " << bits << " bits, height " << rows << " rows";
  if (w[0] != 0 || w[2] != 0) out << " (words 0 and 2 are " << w[0] << " and " << w[2] << ", not 0)";
  out << "\n";
  if (!(bits <= 7992 && rows <= 832) && !(bits == 832 && rows <= 7992)) {
    out << "  (outside the writer's limits: at most 832 rows of up to 7992 bits, or 832 bits by up to 7992 "
           "rows)\n";
  }
  const std::size_t rowBytes = 2 * ((bits + 15) / 16);
  const std::size_t want = rowBytes * rows;  // at most 8192 * 65535: the decoder caps what it keeps
  const Bytes coded = body.subspan(c.Position());
  const Decoded d = RunLengthDecode(coded, want);
  out << "  " << coded.size() << " coded bytes, " << d.bytes.size() << " of " << want
      << " raster bytes decoded";
  if (d.cutShort) out << " (the coded data ends inside a run)";
  if (d.bytes.size() < want && want > kMaxDecoded && d.bytes.size() == kMaxDecoded) {
    out << " (decoding stopped at " << kMaxDecoded << " bytes)";
  } else if (d.bytes.size() < want) {
    out << " (the rows are cut short: " << (rowBytes == 0 ? 0 : d.bytes.size() / rowBytes) << " whole rows)";
  }
  out << "\n";
  const std::size_t rest = coded.size() - d.used;
  if (rest == 1 && coded.back() == 0)
    out << "  pad byte\n";
  else if (rest > 0)
    out << "  " << rest << " coded bytes after the last row\n";
  if (rowBytes > 0) {
    const std::size_t decodedRows = (d.bytes.size() + rowBytes - 1) / rowBytes;
    PictureOfRows(d.bytes, rowBytes, std::min(rows, decodedRows), bits, out, "  ");
  }
}

}  // namespace qx::conv::inspect
