// Language resource text files of any content.
#include <cstdint>
#include <string_view>

#include "app/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto table = qx::devset::ParseStringTable(std::string_view(reinterpret_cast<const char*>(data), size));
  // A refused input yields no table; otherwise each id the parse produced is looked up again
  // through Load.
  if (table) {
    for (const auto& [id, text] : table->Texts()) (void)table->Load(id);
  }
  return 0;
}
