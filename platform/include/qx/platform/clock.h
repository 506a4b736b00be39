#pragma once
// Tick count and sleep behind an interface, so that time windows, pauses
// and fixed waits run on a fake clock in tests.
#include <cstdint>

namespace qx {

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since some start, 32 bits, wrapping (GetTickCount). Compare
  // ticks only by unsigned difference: `now - start < window`.
  virtual std::uint32_t TickCount() = 0;
  // Blocks the calling thread for about `ms` milliseconds.
  virtual void Sleep(std::uint32_t ms) = 0;
};

// The real clock of the system; one object for the process, usable from any
// thread. Implemented in platform/common with the standard steady clock.
IClock& SystemClock();

}  // namespace qx
