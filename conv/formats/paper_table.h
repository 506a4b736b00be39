#pragma once
// The paper table: up to 99 paper records of the printer model, keyed by
// paper id, merged from the model data files.
#include <array>
#include <cstdint>
#include <span>

namespace qx::conv {

inline constexpr std::size_t kPaperRecordSize = 126;
inline constexpr std::int32_t kPaperSlots = 99;

using PaperRecord = std::array<std::uint8_t, kPaperRecordSize>;

class PaperTable {
 public:
  PaperTable() { Reset(); }

  // Every slot back to the default record; count 0.
  void Reset();
  // Adds or replaces records of a model data file: `records` holds `count`
  // records of 127 bytes (one skipped byte, then the paper record). Stops
  // once the table holds 99 records.
  void Merge(std::span<const std::uint8_t> records, std::size_t count);

  std::int32_t Count() const { return count_; }
  void SetCount(std::int32_t count) { count_ = count; }  // tests
  const PaperRecord& Slot(std::int32_t index) const { return slots_[static_cast<std::size_t>(index)]; }

  static PaperRecord DefaultRecord();

 private:
  std::array<PaperRecord, kPaperSlots> slots_{};
  std::int32_t count_ = 0;
};

// Result of looking a paper id up in the table.
struct CPaperTable {
  const PaperTable* table;
  std::int32_t index = 0;         // slot of the record found; 0 when none
  std::int32_t paperMargin = 24;  // dots
  std::int32_t bandWidth = 0;     // printable band width across the head, dots
  std::int32_t marginLength = 0;  // dots

  CPaperTable(PaperTable& table, std::int32_t paperId);
  const PaperRecord& Record() const { return table->Slot(index); }
};

}  // namespace qx::conv
