// Arbitrary model records and media lists into the table builder, and
// arbitrary device modes into the queries.
//
// Input: 118 bytes of model record, 2 bytes of code page selector, 4 bytes
// of record count, 2 bytes of device mode length, the device mode, then the
// media list (the rest). Short inputs are padded with zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "caps_query.h"
#include "caps_tables.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::vector<std::uint8_t> Take(std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    const std::size_t avail = at < size ? std::min(n, size - at) : 0;
    if (avail > 0) std::memcpy(out.data(), data + at, avail);
    at += n;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const auto model = in.Take(118);
  const auto cp = in.Take(2);
  const auto count = in.Take(4);
  const auto dmLength = in.Take(2);
  std::vector<std::uint8_t> devmode = in.Take(std::max<std::size_t>(40, dmLength[0] | (dmLength[1] << 8)));
  // The device mode is as long as it says it is (dmSize + dmDriverExtra),
  // the contract of the caller; beyond that the fuzzer's bytes are kept.
  const std::size_t declared = (devmode[36] | (devmode[37] << 8)) + (devmode[38] | (devmode[39] << 8));
  if (devmode.size() < declared) devmode.resize(declared, 0);
  const std::vector<std::uint8_t> list(data + std::min(in.at, size), data + size);

  const std::uint16_t codePages[] = {1252, 1250, 437, 932};
  std::uint32_t records =
      count[0] | (count[1] << 8) | (count[2] << 16) | (static_cast<std::uint32_t>(count[3]) << 24);
  if ((records & 0x80000000u) == 0) records %= 512;  // mostly plausible counts, sometimes huge ones

  qxcaps::CapsTables tables;
  tables.model = qxcaps::ReadModelValues(std::span<const std::uint8_t, 118>(model.data(), 118));
  const bool built = qxcaps::BuildTables(tables, list, records, codePages[cp[0] % 4]);
  if (built && tables.MediaCount() != records) __builtin_trap();
  if (!built && tables.MediaCount() != 0) __builtin_trap();

  const std::size_t n = tables.MediaCount();
  std::vector<std::uint8_t> out(
      std::max<std::size_t>(n * qxcaps::kMediaRecordSize, 2 * qxcaps::kLengthLimitRecordSize));
  for (std::uint32_t code = 255; code <= 282; ++code) {
    for (const void* dm : {static_cast<const void*>(devmode.data()), static_cast<const void*>(nullptr)}) {
      const std::int32_t result =
          qxcaps::QueryCapability(&tables, static_cast<std::uint16_t>(code), out.data(), dm);
      if ((code == 257 || code == 279) && dm != nullptr && result != static_cast<std::int32_t>(n))
        __builtin_trap();
      qxcaps::QueryCapability(&tables, static_cast<std::uint16_t>(code), nullptr, dm);
    }
  }
  return 0;
}
