// Printer lists (--printers-from) of any content, and the names they hold
// used as printer sets and in file patterns: no crash, no read or write
// outside a buffer, and every file made from a pattern stays one name in
// the pattern's folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/printers.h"

using namespace qx::devset::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto names = ParsePrinterList(bytes);
  std::u16string error;
  auto set = CheckPrinterSet(names, error);
  if (!set) return 0;
  auto files = OutputFiles(u"out/%p-%%.dat", *set, error);
  if (!files) return 0;
  for (const auto& f : *files) {
    // A name accepted for a pattern never leaves the folder.
    if (f.compare(0, 4, u"out/") != 0 || f.find_first_of(u"/\\", 4) != std::u16string::npos) std::abort();
  }
  return 0;
}
