/*
 * Turns the keys and the data string of a linear barcode into the words of its record, and holds
 * the data encoding that 2D records use as well. EncodeBarcodeData runs the numbering pass and
 * encodes its output word by word; MakeBarcodeRecord puts symbology, attributes, height and data
 * together and reports the outcome as a status. WriteBarcodeContent feeds it from the template,
 * writes the words and turns a failure into the error and flag in the context. The printable area
 * in ctx.scratch must be set before that call, because the bar height is clipped to it.
 */
#include "barcode_objects.h"

#include <algorithm>

#include "numbering.h"
#include "qx/platform/muldiv.h"

namespace qx::conv {
namespace {

// Word of the escape "\c", or none when c is not an escape letter.
std::optional<std::uint16_t> EscapeWord(char c) {
  // Digits give 0x00 to 0x09, and A to V continue from 0x0A to 0x1F. Case matters: "\A" is 0x000A
  // but "\a" is 0x0086.
  if (c >= '0' && c <= '9') return static_cast<std::uint16_t>(c - '0');
  if (c >= 'A' && c <= 'V') return static_cast<std::uint16_t>(0x0A + (c - 'A'));
  switch (c) {
    case '\\':
      // An escaped backslash or comma has 0x19 above its ASCII code, which keeps an escaped comma
      // distinct from the 0x002C written for a split one.
      return 0x195C;
    case ',':
      return 0x192C;
    case 'W':
      return 0x007F;
    case 'a':
      return 0x0086;
    case 'b':
      return 0x0081;
    case 'c':
      return 0x0080;
    case 'd':
      return 0x0084;
    default:
      return std::nullopt;
  }
}

}  // namespace

DataWord EncodeDataWord(std::string_view text, std::size_t position) {
  // Goes through unsigned char so that bytes from 0x80 up do not become negative.
  const auto byte = static_cast<unsigned char>(text[position]);
  if (byte != '\\') return {CCharCoder::BarcodeDataCode(byte), 1};
  if (position + 1 >= text.size()) return {0x0000, 1};  // a backslash at the end stands for 0x00
  const char next = text[position + 1];
  if (const auto escape = EscapeWord(next)) return {*escape, 2};
  // Not an escape letter: the backslash is dropped and the byte after it is encoded as if it stood
  // alone, so "\x" gives the same word as "x". Both bytes are consumed.
  return {CCharCoder::BarcodeDataCode(static_cast<unsigned char>(next)), 2};
}

EncodedData EncodeBarcodeData(const CCharCoder& coder, std::string_view data, bool splitCommas) {
  const NumberingPassResult pass = RunNumberingPass(data);
  // The field offsets are positions in this output, not in `data`, so the loop must run over the
  // output.
  const std::string& text = pass.Output;
  const std::size_t n = text.size();
  EncodedData result;
  result.hasField = pass.FieldStart.has_value();
  const std::size_t fieldStart = pass.FieldStart.value_or(0);
  const std::size_t fieldEnd = pass.FieldEnd.value_or(0);
  const auto startWords = NumberingStartWords(coder);
  result.words.reserve(n + 8);

  std::size_t i = 0;
  while (i < n) {
    // Boundaries are looked at only where a word begins. An escape pair moves i by two, so a
    // boundary on its second byte writes no numbering word; this is how fewer words can appear
    // than the 2D length counts.
    if (result.hasField && i == fieldStart) {
      result.words.insert(result.words.end(), startWords.begin(), startWords.end());
    } else if (result.hasField && i == fieldEnd) {
      result.words.push_back(kNumberingEndWord);
    }
    // Only a bare comma gets here, because EncodeDataWord consumes an escaped one together with
    // its backslash.
    if (splitCommas && text[i] == ',') {
      result.words.push_back(0x005C);
      result.words.push_back(0x002C);
      result.dataWords += 2;
      ++i;
      continue;
    }
    const DataWord w = EncodeDataWord(text, i);
    result.words.push_back(w.word);
    ++result.dataWords;
    i += w.used;
  }
  // The loop stops before i reaches n, so a field that runs to the end of the text is closed here.
  if (result.hasField && fieldEnd == n) result.words.push_back(kNumberingEndWord);
  return result;
}

BarcodeKeys ReadBarcodeKeys(const CTemplateFile& tpl, std::int32_t index) {
  constexpr ObjectKind k = ObjectKind::kBarcode;
  BarcodeKeys keys;
  // Read as hexadecimal to match the cases of SymbologyCode: "12" in the template means 0x12 and
  // gives code 10.
  keys.protocol = tpl.GetObjectHex(k, index, "Protocol");
  keys.width = tpl.GetObjectInt(k, index, "Width");
  keys.ratio = tpl.GetObjectInt(k, index, "Ratio");
  keys.underChar = tpl.GetObjectInt(k, index, "UnderChar");
  keys.checkDigit = tpl.GetObjectInt(k, index, "CheckDigit");
  keys.removeParentheses = tpl.GetObjectInt(k, index, "RemoveParentheses");
  keys.model = tpl.GetObjectInt(k, index, "Model");
  keys.expColumn = tpl.GetObjectInt(k, index, "ExpColumn");
  keys.equalLengthBar = tpl.GetObjectInt(k, index, "EqualLengthBar");
  return keys;
}

std::optional<std::uint16_t> SymbologyCode(std::int32_t protocol, std::int32_t removeParentheses) {
  // The codes do not follow the protocol order, for example 0x2 gives 4 and 0x4 gives 2.
  // RemoveParentheses matters for protocol 0x8 alone.
  switch (protocol) {
    case 0x0:
      return 0;
    case 0x1:
      return 1;
    case 0x2:
      return 4;
    case 0x3:
      return 5;
    case 0x4:
      return 2;
    case 0x5:
      return 3;
    case 0x6:
      return 6;
    case 0x7:
      return 8;
    case 0x8:
      return removeParentheses != 0 ? 9 : 7;
    case 0x12:
      return 10;
    default:
      return std::nullopt;
  }
}

std::uint32_t BarcodeAttributes(const BarcodeKeys& keys, std::uint16_t symbology, std::size_t dataLength) {
  // Values without a code fall back to a default instead of failing. The ranges also keep each
  // value inside its own bits: a model of at most 6 stays below bit 24, and columns of at most 20
  // stay below bit 31.
  const std::uint32_t width = keys.width == 12 ? 3u : keys.width == 16 ? 4u : 2u;
  const std::uint32_t ratio = keys.ratio == 1 ? 1u : keys.ratio == 2 ? 2u : 0u;
  const std::uint32_t model =
      keys.model >= 1 && keys.model <= 6 ? static_cast<std::uint32_t>(keys.model) : 0u;
  const std::uint32_t columns =
      keys.expColumn >= 2 && keys.expColumn <= 20 ? static_cast<std::uint32_t>(keys.expColumn) : 4u;
  // Symbology 1 with 10 data words and all keys zero gives 0x01 | 2 << 5 | 10 << 9 = 0x1441 in the
  // low word, and the default of 4 columns gives 0x0400 in the high word.
  return (symbology & 0x1Fu) | (width << 5) | ((static_cast<std::uint32_t>(dataLength) & 0x7Fu) << 9) |
         (ratio << 16) | (keys.underChar != 0 ? 1u << 18 : 0u) | (keys.checkDigit != 0 ? 1u << 19 : 0u) |
         (model << 20) | (columns << 24) | (keys.equalLengthBar != 0 ? 1u << 31 : 0u);
}

LengthLimits BarcodeLengthLimits(std::uint16_t symbology, bool checkDigit) {
  LengthLimits limits;
  limits.max = symbology == 0 ? 50 : 64;
  // The check digit takes one place from symbologies 0, 1 and 6, so their maximum drops from 50 to
  // 49 or from 64 to 63.
  if (checkDigit && (symbology == 0 || symbology == 1 || symbology == 6)) --limits.max;
  limits.min = symbology == 6 ? 3 : 1;
  return limits;
}

std::uint16_t BarHeight(const TemplateRect& rect, const TemplateRect& printableArea, std::int32_t rotation,
                        std::int32_t unit) {
  const TemplateRect r = Intersect(rect, printableArea);
  const bool turned = rotation == 90 || rotation == 270;
  const std::int32_t from = turned ? r.Left : r.Top;
  const std::int32_t to = turned ? r.Right : r.Bottom;
  // Each edge is converted by itself and then subtracted, as WriteIndexEntry does for its sizes.
  // Converting the difference instead could round to another dot count.
  const std::int64_t dots = static_cast<std::int64_t>(MulDiv(to, 203, unit)) - MulDiv(from, 203, unit);
  // The low 16 bits are taken before the cap, so a difference of -1 would turn into 65535 and end
  // as 1164.
  const auto height = static_cast<std::uint16_t>(static_cast<std::uint64_t>(dots));
  return std::min(height, kMaxBarHeight);
}

BarcodeRecordWords MakeBarcodeRecord(const CCharCoder& coder, const BarcodeKeys& keys,
                                     std::uint16_t barHeight, std::string_view data) {
  BarcodeRecordWords record;
  const std::optional<std::uint16_t> symbology = SymbologyCode(keys.protocol, keys.removeParentheses);
  if (!symbology) {
    record.status = BarcodeStatus::kDropped;
    return record;
  }
  const EncodedData encoded = EncodeBarcodeData(coder, data);
  const std::size_t length = encoded.words.size();  // numbering words count as data words here
  const LengthLimits limits = BarcodeLengthLimits(*symbology, keys.checkDigit != 0);
  const bool inRange = length >= limits.min && length <= limits.max;
  // The attributes come before the data in the record, so the range has to be checked first; a
  // length out of range is stored as 0.
  const std::uint32_t attributes = BarcodeAttributes(keys, *symbology, inRange ? length : 0);

  // The six extra words are the start tag, two attribute words, the height, the data tag and the
  // end tag.
  record.words.reserve(length + 6);
  record.words.push_back(kBarcodeStartTag);
  // The double word goes out low half first.
  record.words.push_back(static_cast<std::uint16_t>(attributes));
  record.words.push_back(static_cast<std::uint16_t>(attributes >> 16));
  record.words.push_back(barHeight);
  record.words.push_back(kBarcodeDataTag);
  record.words.insert(record.words.end(), encoded.words.begin(), encoded.words.end());
  if (!inRange) {
    // The record stays as far as it was written: no data length, no end tag.
    record.status = BarcodeStatus::kBadLength;
    return record;
  }
  record.words.push_back(kBarcodeEndTag);
  return record;
}

void WriteBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                         std::int64_t /*sectionStart*/) {
  const CCharCoder coder(ctx.charMode, ctx.codePage);
  const BarcodeKeys keys = ReadBarcodeKeys(tpl, index);
  if (!SymbologyCode(keys.protocol, keys.removeParentheses)) {
    ctx.droppedObject = 1;
    return;
  }
  const std::uint16_t height =
      BarHeight(tpl.GetObjectRect(ObjectKind::kBarcode, index), ctx.scratch.printableArea,
                tpl.GetRotation(ObjectKind::kBarcode, index), tpl.GetUnit());
  const BarcodeRecordWords record =
      MakeBarcodeRecord(coder, keys, height, tpl.GetObjectString(ObjectKind::kBarcode, index, "Data"));
  // The words are written before the status is examined, so an unfinished record still reaches the
  // output. A dropped status cannot occur here, since the protocol was tested above.
  out.WriteWords(record.words);
  if (record.status == BarcodeStatus::kBadLength) {
    ctx.Fail(kBarcodeLength);
    ctx.droppedObject = 1;
  }
}

}  // namespace qx::conv
