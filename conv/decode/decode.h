#pragma once
// Structured decoder of download files: the records of a template body,
// the run-length rasters of its images and the rows of a database body,
// read with the bounds-checked cursor. Nothing here trusts a count or a
// length of the file: every record says what was found, including where it
// was cut off or what tag stood in the place of the expected one. The
// inspector prints from these structures and the label preview draws from
// them, so both read a file the same way.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cursor.h"
#include "file_type.h"

namespace qx::conv::decode {

// The 128-byte download header; `valid` is false when the bytes do not
// start with one.
struct DownloadHeader {
  bool valid = false;
  std::uint16_t type = 0;  // a FileType, or another word
  std::uint16_t checksum = 0;
  std::uint32_t bodyLength = 0;
  std::uint32_t timeLo = 0, timeHi = 0;
  std::string title, database;
};
DownloadHeader DecodeHeader(Bytes file);

// Control record: five words (start tag, attributes, 0, line spacing, end
// tag); words missing at the end of the section read 0.
struct ControlRecord {
  std::array<std::uint16_t, 5> w{};
  unsigned Mode() const { return w[1] & 7u; }
  unsigned RotationCode() const { return (w[1] >> 3) & 7u; }
  std::uint16_t LineSpacing() const { return w[3]; }
};

// Font record: seven words (tag, size, font code, attribute double word,
// size again, end tag).
struct FontRecord {
  std::array<std::uint16_t, 7> w{};
  std::uint16_t Size() const { return w[1]; }
  std::uint16_t FontCode() const { return w[2]; }
  std::uint32_t Attributes() const { return w[3] | (static_cast<std::uint32_t>(w[4]) << 16); }
  unsigned Style() const { return (Attributes() >> 8) & 7u; }
  unsigned Turn() const { return (Attributes() >> 13) & 3u; }
  unsigned Align() const { return (Attributes() >> 15) & 3u; }
};

// One element of barcode or 2D barcode data.
struct DataItem {
  enum Kind { kWord, kNumberingStart, kNumberingEnd, kCommaPair } kind = kWord;
  std::uint16_t word = 0;                 // kWord
  std::array<std::uint16_t, 5> marker{};  // kNumberingStart: the words after 0xFF11
  std::size_t markerWords = 0;            // how many of them were present
};

// Data words up to an end tag: the items, how many words they took and
// whether the end tag was found.
struct DataWords {
  std::vector<DataItem> items;
  std::size_t words = 0;
  bool ended = false;
};

// The bytes the data stands for, as the template wrote them: escapes of a
// backslash and a comma back to the character, numbering markers left out
// (the number's digits stay), and the unescaped comma pairs as commas.
std::string DataBytes(const DataWords& data);

struct BarcodeRecord {
  bool cutOff = false;  // the record ends before its data tag
  std::uint32_t attributes = 0;
  std::uint16_t height = 0;
  std::uint16_t dataTag = 0;
  DataWords data;
  unsigned Symbology() const { return attributes & 0x1Fu; }
  unsigned WidthCode() const { return (attributes >> 5) & 0xFu; }
  unsigned Length() const { return (attributes >> 9) & 0x7Fu; }
  unsigned RatioCode() const { return (attributes >> 16) & 3u; }
  bool UnderCharacter() const { return ((attributes >> 18) & 1u) != 0; }
  bool CheckDigit() const { return ((attributes >> 19) & 1u) != 0; }
  unsigned Model() const { return (attributes >> 20) & 0xFu; }
  unsigned ExpandedColumns() const { return (attributes >> 24) & 0x3Fu; }
  bool EqualLengthBars() const { return (attributes >> 31) != 0; }
};

// 2D barcode record: the "Protocol" its start tag names, the length word,
// the header words of that symbology and the data (the trailer 0x005C of
// symbology 11 is still the last data word).
struct TwoDRecord {
  int protocol = 0;
  std::size_t headerWords = 0;
  bool cutOff = false;  // the record ends inside its length or header
  std::uint16_t length = 0;
  std::array<std::uint16_t, 10> h{};
  DataWords data;
};
// The "Protocol" of a 2D start tag, 0 when the word is none.
int TwoDProtocolOf(std::uint16_t startTag);

// One element of an object's content.
struct ContentItem {
  enum Kind { kChar, kLineBreak, kNumberingStart, kNumberingEnd, kBarcode, kTwoD, kImageTag } kind = kChar;
  std::uint16_t code = 0;                 // kChar
  FontRecord font;                        // kLineBreak
  std::array<std::uint16_t, 6> marker{};  // kNumberingStart (0xFF11 and the five words after it)
  std::size_t record = 0;                 // kBarcode, kTwoD: index into the object's records
};

struct ObjectRecord {
  bool hasControl = false;  // false: the bytes here are not a control record
  std::uint16_t firstWord = 0;
  std::size_t restOffset = 0;  // hasControl false: where the undecoded bytes start in the section
  ControlRecord control;
  std::optional<FontRecord> font;
  std::vector<ContentItem> content;
  std::vector<BarcodeRecord> barcodes;
  std::vector<TwoDRecord> twoDs;
  bool separator = false;
};

// Index entry of the layout section (36 words).
struct IndexEntry {
  std::array<std::uint16_t, 36> e{};
  std::uint16_t PosX() const { return e[0]; }
  std::uint16_t DotHeight() const { return e[1]; }
  std::uint16_t BottomGap() const { return e[2]; }
  std::uint16_t DotWidth() const { return e[3]; }
  std::string Name() const;  // the name words, printable ASCII, trailing blanks removed
  std::uint16_t Column() const { return e[24]; }
  unsigned Anchor() const { return e[25] >> 8; }
  std::uint32_t RasterPosition() const { return e[26] | (static_cast<std::uint32_t>(e[27]) << 16); }
  std::uint16_t Rank() const { return e[28]; }
  std::uint16_t Numbering() const { return e[29]; }
};

struct LayoutSection {
  std::array<std::uint16_t, 6> head{};
  std::vector<IndexEntry> entries;
  std::size_t leftOver = 0;  // bytes after the last whole entry
};

// A raster block of the image section carries neither its length nor its
// row length: they come from the index entries of the layout section, one
// reference per image in image order (the block's file offset and the
// image's height in dots).
struct ImageRef {
  std::uint32_t rasterOffset = 0;
  std::uint16_t bits = 0;
};

// The raster position and height in dots of every entry with a raster
// position (the images, in order).
std::vector<ImageRef> ImageRefs(const LayoutSection& layout);

// Run-length decoding of raster bytes.
struct RunLengthDecoded {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;   // coded bytes consumed
  bool cutShort = false;  // the coded data ended inside a run or literal
  bool capped = false;    // decoding stopped at the wanted size or kMaxDecoded
};
// Largest decoded raster kept: the largest bitmap body (832 rows of 7992
// bits) and the largest image block (7992 rows of 832 bits) both fit.
constexpr std::size_t kMaxDecoded = 1u << 20;
// Decodes until `want` bytes are produced (at most kMaxDecoded) or the coded
// bytes end. A control byte 0..127 copies the next c + 1 bytes; 128..255
// repeats the next byte 257 - c times.
RunLengthDecoded RunLengthDecode(Bytes coded, std::size_t want);

// One entry of a template's image section.
struct ImageEntry {
  bool tooShort = false;  // fewer than four bytes left: `start` is where they begin
  std::uint16_t z0 = 0, z1 = 0;
  std::size_t start = 0, end = 0;  // raster block within the section
  bool hasRef = false;             // an index entry gives the block's position and height
  ImageRef ref;
  std::size_t bits = 0;      // ref: bits per raster row
  std::size_t rowBytes = 0;  // ref: 2 * ceil(bits / 16)
  RunLengthDecoded raster;   // ref: the decoded block
  std::size_t Rows() const { return rowBytes == 0 ? 0 : raster.bytes.size() / rowBytes; }
  // Bit `bit` of raster row `row` (false outside the decoded bytes).
  bool Dot(std::size_t row, std::size_t bit) const;
};
// The entries of an image section whose first byte lies at `sectionOffset`
// in the file.
std::vector<ImageEntry> DecodeImageSection(Bytes section, std::size_t sectionOffset,
                                           const std::vector<ImageRef>& refs);
struct TemplateBody {
  bool tooShort = false;  // too short for the section table
  std::uint32_t objectBytes = 0, layoutBytes = 0, imageBytes = 0, titleBytes = 0;
  std::uint64_t needed = 0;
  std::vector<ObjectRecord> objects;
  Bytes objectSection;  // views into the decoded body
  LayoutSection layout;
  std::vector<ImageRef> refs;
  Bytes titleSection;
  std::vector<std::uint16_t> title;
  std::size_t imageOffset = 0;  // file offset of the image section
  Bytes imageSection;
  std::vector<ImageEntry> images;
  Bytes paper;
  bool hasTime = false;
  std::uint32_t timeLo = 0, timeHi = 0;
  std::size_t trailing = 0;  // bytes after the time stamp
};
// Decodes a template body (the bytes after the 128-byte header). The result
// holds views into `body`.
TemplateBody DecodeTemplateBody(Bytes body);

// A database body: head, key index and rows, each row's fields as bytes
// of the PC's code page (views into the decoded body).
struct DatabaseKey {
  Bytes key;
  std::uint32_t offset = 0;
  std::uint16_t tag = 0;
};
struct DatabaseRow {
  std::size_t at = 0;  // offset in the row area
  bool ended = false;  // the row end bytes 0E F0 follow it
  std::vector<Bytes> fields;
};
struct DatabaseBody {
  bool tooShort = false;  // shorter than the 18-byte head
  std::uint16_t codePage = 0, rows = 0, fields = 0;
  std::array<std::uint16_t, 4> time{};
  std::uint32_t indexSize = 0;
  std::size_t indexAvailable = 0;  // bytes after the head
  std::vector<DatabaseKey> keys;
  std::size_t keysCutAt = 0;  // bytes left of a key entry cut off (0: none)
  bool pad = false;           // a pad byte after the last row
  std::size_t areaSize = 0;
  std::vector<DatabaseRow> data;
};
DatabaseBody DecodeDatabaseBody(Bytes body);

}  // namespace qx::conv::decode
