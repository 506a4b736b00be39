// Builds barcode and 2D records from arbitrary key values and data. The first
// 44 bytes give the key values, the rest is the data string, copied into a
// buffer of its exact size so that any read past its end is caught. Checks
// the length fields against the words actually produced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "barcode_objects.h"

using namespace qx::conv;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::int32_t Take(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t v = 0;
  const std::size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<std::int32_t>(v);
}

// Small key values are the interesting ones; keep most of them in range.
std::int32_t Key(std::int32_t raw) { return (raw & 0x100) != 0 ? raw : (raw & 0x3F); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BarcodeKeys b;
  b.protocol = Key(Take(data, size));
  b.width = Key(Take(data, size));
  b.ratio = Key(Take(data, size));
  b.checkDigit = Take(data, size) & 1;
  b.removeParentheses = Take(data, size) & 1;
  b.model = Key(Take(data, size));
  b.expColumn = Key(Take(data, size));
  TwoDKeys t;
  t.protocol = Key(Take(data, size));
  t.model = Key(Take(data, size));
  t.ecc = Key(Take(data, size));
  t.size = Key(Take(data, size));
  t.column = t.model;
  t.row = t.ecc;

  std::unique_ptr<char[]> copy(new char[size]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::string_view text(copy.get(), size);

  for (int mode = 0; mode <= 1; ++mode) {
    const CCharCoder coder(mode, 1252);
    for (bool split : {false, true}) {
      const EncodedData e = EncodeBarcodeData(coder, text, split);
      Check(e.dataWords <= e.words.size());
      Check(e.words.size() - e.dataWords <= (e.hasField ? 7u : 0u));
    }

    const BarcodeRecordWords r = MakeBarcodeRecord(coder, b, 5, text);
    if (r.status == BarcodeStatus::kDropped) {
      Check(r.words.empty());
    } else {
      Check(r.words.size() >= 5 && r.words[0] == kBarcodeStartTag && r.words[4] == kBarcodeDataTag);
      const std::uint32_t attributes = r.words[1] | (static_cast<std::uint32_t>(r.words[2]) << 16);
      const std::size_t length = (attributes >> 9) & 0x7F;
      if (r.status == BarcodeStatus::kComplete) {
        Check(r.words.back() == kBarcodeEndTag && length == r.words.size() - 6 && length >= 1 &&
              length <= 64);
      } else {
        Check(length == 0);
      }
    }

    const auto record = MakeTwoDRecord(coder, t, text);
    if (record) {
      // The length word counts 7 numbering words whenever a field exists,
      // even where fewer are written.
      const std::size_t written = record->size() - 3;
      const std::size_t length = (*record)[1];
      if (written + 7 <= 0xFFFF) Check(length >= written && length - written <= 7);
    }
  }
  return 0;
}
