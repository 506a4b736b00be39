// Feeds arbitrary bytes to the printer's protocol state machine in pieces
// whose sizes and times come from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  qx::sim::PrinterConfig config;
  config.requireModeSwitch = (data[0] & 1) != 0;
  config.resetSilenceMs = data[0] >> 1;
  qx::sim::Printer printer(config);
  qx::sim::Session session(printer);
  std::size_t at = 1;
  std::uint64_t now = 0;
  while (at < size) {
    std::size_t piece = 1 + data[at] % 16;
    now += data[at] >> 4;
    ++at;
    piece = piece < size - at ? piece : size - at;
    auto reply = session.Feed(data + at, piece, now);
    if (reply.size() > piece * 32 || session.PendingBytes() > 5) std::abort();
    at += piece;
  }
  return 0;
}
