// 2D records: start tag, length word, header of the symbology, data words,
// the trailer of symbology 11 and the end tag.
#include "barcode_objects.h"

namespace qx::conv {
namespace {

// In each pair the end tag is the start tag plus one.
struct TwoDTags {
  std::uint16_t start;
  std::uint16_t end;
};

// Knows the same four protocols as TwoDHeader, and MakeTwoDRecord needs a result from both.
// Write2DBarcodeContent tests only this one before it sets the dropped-object flag, so a protocol
// added here but not to TwoDHeader would be left out without the flag.
std::optional<TwoDTags> Tags(std::int32_t protocol) {
  switch (protocol) {
    case 10:
      return TwoDTags{0xF11C, 0xF11D};
    case 11:
      return TwoDTags{0xF11A, 0xF11B};
    case 12:
      return TwoDTags{0xF11E, 0xF11F};
    case 15:
      return TwoDTags{0xF122, 0xF123};
    default:
      return std::nullopt;
  }
}

// Key values are compared and stored by their low 16 bits.
std::uint16_t Low(std::int32_t v) { return static_cast<std::uint16_t>(v); }

// Size code of symbologies 11 and 12.
std::uint16_t ModuleSizeCode(std::uint16_t size) {
  // Sizes other than 16, 20 and 24 are not refused; they take code 3.
  switch (size) {
    case 16:
      return 4;
    case 20:
      return 5;
    case 24:
      return 6;
    default:
      return 3;
  }
}

// Closes the data of symbology 11 and is also the last header word of symbology 15. The length
// adds it separately only for 11, since for 15 the header size already includes it.
constexpr std::uint16_t kTrailer = 0x005C;
constexpr std::size_t kNumberingWords = 7;

}  // namespace

// Values are taken as the template gives them; TwoDHeader brings them into range.
TwoDKeys ReadTwoDKeys(const CTemplateFile& tpl, std::int32_t index) {
  constexpr ObjectKind k = ObjectKind::k2DBarcode;
  TwoDKeys keys;
  keys.protocol = tpl.GetObjectInt(k, index, "Protocol");
  keys.model = tpl.GetObjectInt(k, index, "Model");
  keys.size = tpl.GetObjectInt(k, index, "Size");
  keys.ecc = tpl.GetObjectInt(k, index, "ECC");
  keys.column = tpl.GetObjectInt(k, index, "Column");
  keys.row = tpl.GetObjectInt(k, index, "Row");
  return keys;
}

std::optional<std::vector<std::uint16_t>> TwoDHeader(const TwoDKeys& keys) {
  // Only the low 16 bits take part from here on, so a model of 65537 acts as 1 and -1 acts as
  // 65535. The protocol is compared in full.
  const std::uint16_t model = Low(keys.model);
  const std::uint16_t size = Low(keys.size);
  const std::uint16_t ecc = Low(keys.ecc);
  switch (keys.protocol) {
    case 10: {
      // ECC 1 to 9 becomes 0 to 8 and any other value passes unchanged: 0 and 1 both give 0, while
      // 10 stays 10.
      const std::uint16_t eccCode = ecc >= 1 && ecc <= 9 ? static_cast<std::uint16_t>(ecc - 1) : ecc;
      // Here only size 16 has a code of its own, unlike in ModuleSizeCode, and a model above 2
      // counts as 2. Column and row go in without a range check.
      return std::vector<std::uint16_t>{static_cast<std::uint16_t>(size == 16 ? 4 : 3),
                                        static_cast<std::uint16_t>(model <= 2 ? model : 2),
                                        0,
                                        0,
                                        eccCode,
                                        0,
                                        Low(keys.column),
                                        Low(keys.row),
                                        50,
                                        0};
    }
    case 11: {
      // Computed without wrapping: a model of 0xFFFF gives 0x10000, so code 3.
      const std::uint32_t modelCode = static_cast<std::uint32_t>(model) + 1;
      // ECC 0 to 3 becomes 1 to 4 and a larger value gives 2: 3 yields 4, but 4 yields 5 and falls
      // back to 2.
      const std::uint32_t eccCode = static_cast<std::uint32_t>(ecc) + 1;
      return std::vector<std::uint16_t>{
          ModuleSizeCode(size),
          static_cast<std::uint16_t>(modelCode <= 3 ? modelCode : 3),
          0,
          0,
          0,
          0,
          static_cast<std::uint16_t>(eccCode >= 1 && eccCode <= 4 ? eccCode : 2),
          0};
    }
    case 12:
      return std::vector<std::uint16_t>{
          ModuleSizeCode(size), static_cast<std::uint16_t>(model <= 1 ? model : 1), 0, 0, 0, 0, 0, 0, 0};
    case 15:
      // Model 2 gives 0, model 3 gives 1 and any other model gives 2. Size, ECC, column and row
      // have no effect on this symbology.
      return std::vector<std::uint16_t>{static_cast<std::uint16_t>(model == 2   ? 0
                                                                   : model == 3 ? 1
                                                                                : 2),
                                        0, kTrailer};
    default:
      return std::nullopt;
  }
}

std::optional<std::vector<std::uint16_t>> MakeTwoDRecord(const CCharCoder& coder, const TwoDKeys& keys,
                                                         std::string_view data) {
  const std::optional<TwoDTags> tags = Tags(keys.protocol);
  const std::optional<std::vector<std::uint16_t>> header = TwoDHeader(keys);
  if (!tags || !header) return std::nullopt;
  const bool trailer = keys.protocol == 11;
  // Commas are split for symbology 15 only. Both words of a split comma are in dataWords, so the
  // length below needs no correction for them.
  const EncodedData encoded = EncodeBarcodeData(coder, data, keys.protocol == 15);
  // The length counts the 7 numbering words whenever a field exists, even
  // when the data loop writes fewer of them.
  const std::size_t length =
      header->size() + encoded.dataWords + (encoded.hasField ? kNumberingWords : 0) + (trailer ? 1 : 0);

  std::vector<std::uint16_t> record;
  // The four extra words are the start tag, the length, the trailer and the end tag.
  record.reserve(header->size() + encoded.words.size() + 4);
  record.push_back(tags->start);
  // The length leaves out both tags and itself. For symbology 12 with two data words and no
  // numbering field it is 9 + 2 = 11 in a record of 14 words. Only its low 16 bits are stored.
  record.push_back(static_cast<std::uint16_t>(length));
  record.insert(record.end(), header->begin(), header->end());
  record.insert(record.end(), encoded.words.begin(), encoded.words.end());
  if (trailer) record.push_back(kTrailer);
  record.push_back(tags->end);
  return record;
}

void Write2DBarcodeContent(Context& ctx, const CTemplateFile& tpl, std::int32_t index, CDownloadWriter& out,
                           std::int64_t /*sectionStart*/) {
  const CCharCoder coder(ctx.charMode, ctx.codePage);
  const TwoDKeys keys = ReadTwoDKeys(tpl, index);
  // Tested before the data is read, so that an unknown protocol is reported through the flag and
  // leaves no words in the output.
  if (!Tags(keys.protocol)) {
    ctx.droppedObject = 1;
    return;
  }
  const auto record = MakeTwoDRecord(coder, keys, tpl.GetObjectString(ObjectKind::k2DBarcode, index, "Data"));
  if (record) out.WriteWords(*record);
}

}  // namespace qx::conv
