/*
 * Keeps paper records unique by the id word at offset 20 and derives the print measures for one
 * id. Merge fills slots without gaps from 0 to count_ - 1, the range that it and the CPaperTable
 * lookup search. An id that is not found leaves the lookup's defaults in place.
 */
#include "paper_table.h"

#include "qx/platform/muldiv.h"

namespace qx::conv {
namespace {

std::uint16_t WordAt(const PaperRecord& r, std::size_t offset) {
  // Low byte first: 0x40 0x03 reads as 832.
  return static_cast<std::uint16_t>(r[offset] | (r[offset + 1] << 8));
}

}  // namespace

PaperRecord PaperTable::DefaultRecord() {
  PaperRecord r{};
  r[0] = 2;
  for (std::size_t i = 76; i <= 107; ++i) r[i] = 0x20;
  return r;
}

void PaperTable::Reset() {
  const PaperRecord def = DefaultRecord();
  for (auto& slot : slots_) slot = def;
  count_ = 0;
}

void PaperTable::Merge(std::span<const std::uint8_t> records, std::size_t count) {
  constexpr std::size_t kStride = kPaperRecordSize + 1;
  if (count_ < 0 || count_ > kPaperSlots) count_ = 0;
  for (std::size_t n = 0; n < count && (n + 1) * kStride <= records.size(); ++n) {
    PaperRecord record;
    for (std::size_t i = 0; i < kPaperRecordSize; ++i) record[i] = records[n * kStride + 1 + i];
    const std::uint16_t id = WordAt(record, 20);
    // Starts at the first free slot; a matching id redirects it, so a later record replaces an
    // earlier one.
    std::int32_t target = count_;
    for (std::int32_t s = 0; s < count_; ++s) {
      if (WordAt(slots_[static_cast<std::size_t>(s)], 20) == id) {
        target = s;
        break;
      }
    }
    if (target < kPaperSlots) {
      slots_[static_cast<std::size_t>(target)] = record;
      if (target == count_) ++count_;
    }
    // A full table stops the file after the record just looked at.
    if (count_ >= kPaperSlots) break;
  }
}

CPaperTable::CPaperTable(PaperTable& t, std::int32_t paperId) : table(&t) {
  if (t.Count() < 0 || t.Count() > kPaperSlots) t.SetCount(0);
  for (std::int32_t i = 0; i < t.Count(); ++i) {
    const PaperRecord& r = t.Slot(i);
    if (static_cast<std::int32_t>(WordAt(r, 20)) != paperId) continue;
    index = i;
    bandWidth = WordAt(r, 7);
    marginLength = WordAt(r, 9);
    const std::int32_t millimetres = WordAt(r, 2);
    if (millimetres != 0) {
      // Converts millimetres to dots and halves what the length leaves over: 100 mm gives 799, and
      // a length of 700 leaves a margin of 49.
      std::int32_t margin = (MulDiv(millimetres, 2030, 254) - marginLength) / 2;
      paperMargin = margin < 0 ? 0 : margin;
    }
    break;
  }
}

}  // namespace qx::conv
