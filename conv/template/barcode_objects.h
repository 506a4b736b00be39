#pragma once
// Content parts of barcode and 2D-barcode objects: the barcode record with
// its attribute double word, bar height and data words, and the 2D record of
// the four 2D symbologies. Both share the data encoding (byte map and
// backslash escapes) and carry at most one numbering field in their data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "char_coder.h"
#include "download_writer.h"
#include "template_file.h"

namespace qx::conv {

// Writes the barcode record of barcode `index`. An unknown "Protocol" writes
// nothing and sets the dropped-object flag; data outside the length range of
// the symbology leaves the record unfinished (no data length, no end tag),
// sets last error 17 and the dropped-object flag. `sectionStart` is not used:
// the section limit applies to whole barcode objects.
void WriteBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                         std::int64_t sectionStart);
// Writes the 2D record of 2D barcode `index`; an unknown "Protocol" writes
// nothing and sets the dropped-object flag.
void Write2DBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                           std::int64_t sectionStart);

// ---- Data encoding ----

struct DataWord {
  std::uint16_t word = 0;
  std::size_t used = 1;  // bytes consumed: 1, or 2 for an escape pair
};

// The word of the byte at `position` of `text` (position < text.size()), or of
// the escape pair that starts there. A backslash at the very end is 0x0000.
DataWord EncodeDataWord(std::string_view text, std::size_t position);

// Barcode data after the numbering pass, encoded.
struct EncodedData {
  std::vector<std::uint16_t> words;  // data words and numbering words, in order
  std::size_t dataWords = 0;         // the words that are not numbering words
  bool hasField = false;             // a numbering field exists
};

// Runs the numbering pass over `data` and encodes the result. With
// `splitCommas` an unescaped comma becomes the two words 0x005C, 0x002C.
EncodedData EncodeBarcodeData(const CCharCoder& coder, std::string_view data, bool splitCommas = false);

// ---- Linear barcodes ----

inline constexpr std::uint16_t kBarcodeStartTag = 0xF009;
inline constexpr std::uint16_t kBarcodeEndTag = 0xF00A;
inline constexpr std::uint16_t kBarcodeDataTag = 0xF00B;
inline constexpr std::uint16_t kMaxBarHeight = 1164;

struct BarcodeKeys {
  std::int32_t protocol = 0;  // hexadecimal in the template
  std::int32_t width = 0;
  std::int32_t ratio = 0;
  std::int32_t underChar = 0;
  std::int32_t checkDigit = 0;
  std::int32_t removeParentheses = 0;
  std::int32_t model = 0;
  std::int32_t expColumn = 0;
  std::int32_t equalLengthBar = 0;
};

BarcodeKeys ReadBarcodeKeys(const CTemplateFile& tpl, std::int32_t index);

// Symbology code of a "Protocol"; none for a protocol the printer lacks.
std::optional<std::uint16_t> SymbologyCode(std::int32_t protocol, std::int32_t removeParentheses);

// The attribute double word; `dataLength` is kept to its low 7 bits.
std::uint32_t BarcodeAttributes(const BarcodeKeys& keys, std::uint16_t symbology, std::size_t dataLength);

struct LengthLimits {
  std::size_t min = 1;
  std::size_t max = 64;
};
LengthLimits BarcodeLengthLimits(std::uint16_t symbology, bool checkDigit);

// Bar height in dots: the rectangle clipped to the printable area, its
// height (its width when turned by 90 or 270 degrees) converted to dots end
// by end, at most 1164.
std::uint16_t BarHeight(const TemplateRect& rect, const TemplateRect& printableArea, std::int32_t rotation,
                        std::int32_t unit);

enum class BarcodeStatus { kComplete, kDropped, kBadLength };

struct BarcodeRecordWords {
  BarcodeStatus status = BarcodeStatus::kComplete;
  std::vector<std::uint16_t> words;  // what is written; empty when dropped
};

// The words of a barcode record as they are written.
BarcodeRecordWords MakeBarcodeRecord(const CCharCoder& coder, const BarcodeKeys& keys,
                                     std::uint16_t barHeight, std::string_view data);

// ---- 2D barcodes ----

struct TwoDKeys {
  std::int32_t protocol = 0;  // decimal in the template: 10, 11, 12 or 15
  std::int32_t model = 0;
  std::int32_t size = 0;
  std::int32_t ecc = 0;
  std::int32_t column = 0;
  std::int32_t row = 0;
};

TwoDKeys ReadTwoDKeys(const CTemplateFile& tpl, std::int32_t index);

// Header words of the symbology; none for an unknown protocol.
std::optional<std::vector<std::uint16_t>> TwoDHeader(const TwoDKeys& keys);

// The whole 2D record (start tag to end tag); none for an unknown protocol.
std::optional<std::vector<std::uint16_t>> MakeTwoDRecord(const CCharCoder& coder, const TwoDKeys& keys,
                                                         std::string_view data);

}  // namespace qx::conv
