#include "sjis.h"

namespace qx::conv {

std::uint16_t SjisToJis(std::uint8_t lead, std::uint8_t trail) {
  if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return 0;
  int row;
  if (lead >= 0x81 && lead <= 0x9F) {
    row = (lead - 0x70) * 2;
  } else if (lead >= 0xE0 && lead <= 0xFC) {
    row = (lead - 0xB0) * 2;
  } else {
    return 0;
  }
  // Each lead byte covers two JIS rows: trail bytes below 0x9F the odd row,
  // 0x9F and above the even row.
  int cell;
  if (trail < 0x9F) {
    row -= 1;
    cell = trail - (trail > 0x7F ? 0x20 : 0x1F);
  } else {
    cell = trail - 0x7E;
  }
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return 0;
  return static_cast<std::uint16_t>(row << 8 | cell);
}

}  // namespace qx::conv
