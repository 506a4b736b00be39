// Reads arbitrary bytes as a message table and builds its message body in a
// character mode and code page: the body is always 1642 bytes.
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
  // One character mode and code page per input, chosen by its length: the
  // runs cover all six, at a sixth of the cost of building every body.
  static constexpr std::uint16_t kCodePages[] = {1250, 1252, 932};
  const auto mode = static_cast<std::int32_t>(size % 2);
  const std::uint16_t codePage = kCodePages[(size / 2) % 3];
  if (BuildMessageBody(table, CCharCoder(mode, codePage)).size() != kMessageBodySize) std::abort();
  return 0;
}
