#pragma once
// The inspector: decodes download files and transfer packages into
// readable text, for people and for tests. Every reader here is bounds
// checked: damaged or hostile files are described, never trusted.
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace qx::conv::inspect {

using Bytes = std::span<const std::uint8_t>;

// Decodes a whole file: a download file (header and body by its type) or a
// transfer package. False when the bytes are neither.
bool InspectFile(Bytes file, std::ostream& out);

// The header of a download file; false when the bytes do not start with one.
bool InspectHeader(Bytes file, std::ostream& out);

// Bodies by type (the bytes after the 128-byte header).
void InspectTemplateBody(Bytes body, std::ostream& out);
void InspectDatabaseBody(Bytes body, std::ostream& out);
void InspectBitmapBody(Bytes body, std::ostream& out);
void InspectMessageBody(Bytes body, std::ostream& out);
// The image section of a template body (entries with raster blocks). A
// raster block carries neither its length nor its row length: they come
// from the index entries of the layout section, one reference per image in
// image order (the block's file offset and the image's height in dots).
// Without references each block runs to the end of the section and is
// shown as bytes.
struct ImageRef {
  std::uint32_t rasterOffset = 0;
  std::uint16_t bits = 0;
};
void InspectImageSection(Bytes section, std::ostream& out);
void InspectImageSection(Bytes section, std::size_t sectionOffset, const std::vector<ImageRef>& refs,
                         std::ostream& out);
// A transfer package; false when the bytes are not one.
bool InspectPackage(Bytes file, std::ostream& out);

// Helpers shared by the decoders.
std::string Hex(std::uint32_t value, int digits);
void HexDump(Bytes bytes, std::ostream& out, const std::string& indent, std::size_t limit = 256);
// Readable form of bytes of the PC's code page: printable ASCII as it is,
// other bytes as \xNN, a line feed as \n, a tab as \t.
std::string QuotedBytes(Bytes bytes);
// Readable form of a printer character code (the character, or its code).
std::string CharName(std::uint16_t code);
// The characters that printer character codes (print) or display codes
// (display) stand for, where a code names one: ASCII, the half-width kana
// and JIS X 0208 characters of the double-byte mode, and the upper halves of
// code pages 1250, 1252 and the system's own single-byte code page. Codes
// that name no character give U+FFFD.
std::u16string DecodePrinterCodes(const std::vector<std::uint16_t>& codes);
std::u16string DecodeDisplayCodes(const std::vector<std::uint16_t>& codes);
// `, text "..."` with the decoded characters in the terminal's character
// set when they say more than the codes (some code is not ASCII), else "".
std::string DecodedNote(const std::u16string& text, const std::vector<std::uint16_t>& codes, bool display);

// Bounds-checked little-endian reader.
class Cursor {
 public:
  explicit Cursor(Bytes bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
  bool Word(std::uint16_t& v);
  bool Dword(std::uint32_t& v);
  bool Byte(std::uint8_t& v);
  bool PeekWord(std::uint16_t& v) const;
  bool Skip(std::size_t n);
  Bytes Take(std::size_t n);

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
};

}  // namespace qx::conv::inspect
