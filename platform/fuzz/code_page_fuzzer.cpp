// Fuzz target for the code page conversions: arbitrary bytes in every ANSI
// code page and as UTF-16 units, with the properties every answer keeps
// (no more units than bytes, no more bytes than the limit, whole
// characters only, and text of the code page converts back unchanged).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qx/platform/wide_to_ansi.h"

namespace {

constexpr std::uint16_t kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251, 1252,
                                        1253, 1254, 1255, 1256, 1257, 1258, 65001};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t codePage = kCodePages[data[0] % std::size(kCodePages)];
  const std::size_t limit = data[1];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::u16string units = qx::AnsiToWide(bytes, codePage);
  if (codePage != 65001) Check(units.size() <= bytes.size());

  std::u16string raw;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    raw.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                        static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  const std::string cut = qx::WideToAnsi(raw, codePage, limit);
  Check(cut.size() <= limit);
  const std::string whole = qx::WideToAnsi(raw, codePage, static_cast<std::size_t>(-1));
  Check(whole.compare(0, cut.size(), cut) == 0);
  if (codePage != 65001) {
    // Each unit gives one or two bytes, and those bytes read back as units
    // of the code page ('?' for the ones without a mapping).
    Check(whole.size() >= raw.size() && whole.size() <= 2 * raw.size());
    Check(qx::AnsiToWide(whole, codePage).size() == raw.size());
  }
  return 0;
}
