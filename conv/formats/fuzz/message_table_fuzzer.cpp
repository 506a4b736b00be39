// Reads arbitrary bytes as a message table and builds its message body in
// every character mode: the body is always 1642 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "message_table.h"

using namespace qx::conv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = std::make_shared<const qx::profile::Document>(
      qx::profile::Document::Parse(std::string_view(reinterpret_cast<const char*>(data), size)));
  const CMessageTable table(doc);
  (void)IsSupportedPrinterId(table.PrinterId());
  for (std::int32_t mode : {0, 1}) {
    for (std::uint16_t codePage : {std::uint16_t{1250}, std::uint16_t{1252}, std::uint16_t{932}}) {
      if (BuildMessageBody(table, CCharCoder(mode, codePage)).size() != kMessageBodySize) std::abort();
    }
  }
  return 0;
}
