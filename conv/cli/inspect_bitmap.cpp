// Decoders of one-bit rasters: the bitmap body (type 2048) and the image
// section of a template body. Rows are run-length decoded back to bits and
// shown as a small picture ('#' printed, '.' blank).
#include <algorithm>

#include "bitmap_body.h"
#include "inspect.h"

namespace qx::conv::inspect {

using namespace decode;  // the structures the decoders fill

namespace {

// Largest picture shown; a larger raster is cut with a note.
constexpr std::size_t kPictureColumns = 80;
// Caps the lines printed, whichever way the raster is turned: image rows in PictureOfRows, bits of
// a raster row in PictureOfColumns.
constexpr std::size_t kPictureRows = 60;

// The highest bit of a byte is the leftmost: bit 10 is in byte 1, shifted down by 5. Positions
// past the decoded bytes read as blank, so a row that is cut short can still be drawn.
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
  // The limits swap roles because raster rows become columns. A raster of 100 rows by 96 bits
  // shows 80 columns and 60 lines, bits 59 down to 0.
  const std::size_t showCols = std::min(rows, kPictureColumns), showLines = std::min(bits, kPictureRows);
  // The test comes before the decrement, so the unsigned counter reaches 0 and stops without
  // wrapping into the body.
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

// One decoded raster block of a template image.
void ImageBlock(Bytes block, const ImageEntry& entry, std::ostream& out) {
  const std::size_t bits = entry.bits, rowBytes = entry.rowBytes;
  const RunLengthDecoded& d = entry.raster;
  out << "    raster block: " << block.size() << " coded bytes, " << d.bytes.size() << " bytes decoded";
  if (d.cutShort) out << " (the coded data ends inside a run)";
  if (d.capped) out << " (decoding stopped at " << kMaxDecoded << " bytes)";
  out << "\n";
  // Must come before the divisions by rowBytes below.
  if (rowBytes == 0) {
    if (!d.bytes.empty()) out << "    (no row length known for these bytes)\n";
    return;
  }
  // Rounds down, so a partial last row is reported but not drawn: 250 bytes in rows of 12 make 20
  // rows with 10 bytes left over.
  const std::size_t rows = d.bytes.size() / rowBytes;
  out << "    " << rows << " rows of " << bits << " bits (" << rowBytes << " bytes): image " << rows << " x "
      << bits << " dots";
  if (d.bytes.size() % rowBytes != 0) out << " (" << d.bytes.size() % rowBytes << " bytes left over)";
  if (rows > 7992) out << " (more than 7992 rows)";
  out << "\n";
  PictureOfColumns(d.bytes, rowBytes, rows, bits, out, "    ");
}

}  // namespace

// With no references and offset 0, the printed raster offsets count from the start of the section
// rather than of the file.
void InspectImageSection(Bytes section, std::ostream& out) { InspectImageSection(section, 0, {}, out); }

void InspectImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                         std::ostream& out) {
  PrintImageSection(section, sectionOffset, refs, DecodeImageSection(section, sectionOffset, refs), out);
}

// The entries must have been decoded from this same section with the same offset, because their
// start and end index into it and are added to sectionOffset.
void PrintImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                       const std::vector<ImageEntry>& entries, std::ostream& out) {
  std::size_t k = 0;
  for (const ImageEntry& entry : entries) {
    out << "  image entry " << k++ << "\n";
    // A short entry ends the listing: the remaining bytes are dumped, 16 at most, and entries
    // after it are not printed.
    if (entry.tooShort) {
      out << "    (" << section.size() - entry.start << " bytes, too short for an entry)\n";
      HexDump(section.subspan(entry.start), out, "    ", 16);
      return;
    }
    if (entry.z0 != 0 || entry.z1 != 0)
      out << "    (entry starts with " << Hex(entry.z0, 4) << " " << Hex(entry.z1, 4)
          << ", not two zero words)\n";
    if (entry.hasRef) {
      // entry.start counts from the section while the index holds file offsets, so the section's
      // offset is added, in 64 bits. A block at 4 in a section at 1000 is expected at 1004.
      const std::uint64_t expected = static_cast<std::uint64_t>(sectionOffset) + entry.start;
      if (entry.ref.rasterOffset != expected) {
        out << "    (index entry puts the raster at " << entry.ref.rasterOffset << "; the block starts at "
            << expected << ")\n";
      }
    }
    out << "    raster at file offset " << sectionOffset + entry.start << "\n";
    // Needs start <= end <= section.size(), as subspan does not check its range.
    const Bytes block = section.subspan(entry.start, entry.end - entry.start);
    if (!entry.hasRef) {
      out << "    (no index entry gives this block's row length)\n";
      HexDump(block, out, "    ", 64);
    } else {
      ImageBlock(block, entry, out);
    }
  }
  if (refs.size() > 0 && section.empty())
    out << "  (no image entries, " << refs.size() << " images indexed)\n";
}

void InspectBitmapBody(Bytes body, std::ostream& out) {
  out << "bitmap body\n";
  const BitmapBody b = DecodeBitmapBody(body);
  if (b.tooShort) {
    out << "  (too short for its four words: " << body.size() << " bytes)\n";
    HexDump(body, out, "  ");
    return;
  }
  const std::size_t bits = b.Bits(), rows = b.Rows();
  out << "  width " << bits << " bits, height " << rows << " rows";
  if (b.w[0] != 0 || b.w[2] != 0) out << " (words 0 and 2 are " << b.w[0] << " and " << b.w[2] << ", not 0)";
  out << "\n";
  // Two shapes pass: up to 832 rows of at most 7992 bits, or exactly 832 bits by up to 7992 rows.
  // 900 bits by 900 rows fits neither. The result is a note, and decoding details and picture
  // still follow.
  if (!(bits <= 7992 && rows <= 832) && !(bits == 832 && rows <= 7992)) {
    out << "  (outside the writer's limits: at most 832 rows of up to 7992 bits, or 832 bits by up to 7992 "
           "rows)\n";
  }
  const std::size_t rowBytes = b.rowBytes, want = b.want;
  const RunLengthDecoded& d = b.raster;
  out << "  " << b.coded.size() << " coded bytes, " << d.bytes.size() << " of " << want
      << " raster bytes decoded";
  if (d.cutShort) out << " (the coded data ends inside a run)";
  // Tells the decoder's own limit from missing data: the limit is named when exactly kMaxDecoded
  // bytes came out and the header asked for more. Any other shortfall is put down to the rows
  // being cut short.
  if (d.bytes.size() < want && want > kMaxDecoded && d.bytes.size() == kMaxDecoded) {
    out << " (decoding stopped at " << kMaxDecoded << " bytes)";
  } else if (d.bytes.size() < want) {
    out << " (the rows are cut short: " << (rowBytes == 0 ? 0 : d.bytes.size() / rowBytes) << " whole rows)";
  }
  out << "\n";
  // Relies on d.used being no more than the coded size, since the subtraction is unsigned. One
  // leftover zero byte is taken as padding; anything else left over is counted.
  const std::size_t rest = b.coded.size() - d.used;
  if (rest == 1 && b.coded.back() == 0)
    out << "  pad byte\n";
  else if (rest > 0)
    out << "  " << rest << " coded bytes after the last row\n";
  if (rowBytes > 0) {
    // Rounds up, unlike ImageBlock, so that a partial last row is drawn with its missing bits
    // blank. With 104-byte rows, 250 bytes give (250 + 103) / 104 = 3 rows, the third holding 42
    // real bytes. The height in the header still caps the count.
    const std::size_t decodedRows = (d.bytes.size() + rowBytes - 1) / rowBytes;
    PictureOfRows(d.bytes, rowBytes, std::min(rows, decodedRows), bits, out, "  ");
  }
}

}  // namespace qx::conv::inspect
