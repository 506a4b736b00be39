// The system clock: a steady clock with millisecond ticks, wrapped to 32
// bits like GetTickCount, and a sleep of the calling thread.
#include "qx/platform/clock.h"

#include <chrono>
#include <thread>

namespace qx {
namespace {

class SteadyClock final : public IClock {
 public:
  std::uint32_t TickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
  }
  void Sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

IClock& SystemClock() {
  static SteadyClock clock;
  return clock;
}

}  // namespace qx
