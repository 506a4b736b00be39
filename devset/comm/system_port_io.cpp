// The port library of this system, behind IPortIo.
#include "comm/port.h"
#include "qx/platform/portio.h"

namespace qx::devset {
namespace {

// Holds no state: both methods pass their arguments on unchanged and return the library's result
// as it comes.
class SystemPortIoImpl final : public IPortIo {
 public:
  int WriteBlock(int reserved, const char* port, const std::uint8_t* data, std::uint32_t length,
                 std::uint32_t* count, std::uint32_t timeoutMs) override {
    return QxPortWrite(reserved, port, data, length, count, timeoutMs);
  }
  int ReadBlock(int reserved, const char* port, std::uint8_t* buffer, std::uint32_t length,
                std::uint32_t* count, std::uint32_t timeoutMs) override {
    return QxPortRead(reserved, port, buffer, length, count, timeoutMs);
  }
};

}  // namespace

IPortIo& SystemPortIo() {
  // Built on the first call, which C++ makes thread-safe, and shared by every caller; the
  // reference is not theirs to delete.
  static SystemPortIoImpl io;
  return io;
}

}  // namespace qx::devset
