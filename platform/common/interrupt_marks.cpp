// Marks of temporary files and the hold of the hard exit (interrupt.h).
#include <atomic>
#include <cstring>

#include "interrupt_common.h"
#include "qx/platform/interrupt.h"

namespace qx {
namespace interrupt_detail {

// Keeps a table of temporary file names and a count of holds on the hard exit, coordinated by
// atomics that a signal handler can read. A mark claims a slot by moving its state from 0 to 1,
// fills it, publishes it with 2 and gives it back as 0 when cleared. The last hold to end runs the
// exit if one is pending.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the marks are read from a signal handler");

Slot* Slots() {
  static Slot slots[kSlots];
  return slots;
}
std::atomic<bool>& Interrupted() {
  static std::atomic<bool> flag{false};
  return flag;
}
std::atomic<int>& Holds() {
  static std::atomic<int> holds{0};
  return holds;
}
std::atomic<bool>& ExitPending() {
  static std::atomic<bool> pending{false};
  return pending;
}

}  // namespace interrupt_detail

using namespace interrupt_detail;

TemporaryMark::TemporaryMark(const std::filesystem::path& path, bool folder) {
  const auto& name = path.native();
  // The terminating zero must fit too, so a name of kMaxUnits units or more stays unmarked.
  if (name.empty() || name.size() >= kMaxUnits) return;
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].name, name.c_str(), (name.size() + 1) * sizeof(Unit));
    slots[i].folder.store(folder);
    // Stored last, so whoever sees 2 finds the name and folder flag complete.
    slots[i].state.store(2);
    slot_ = i;
    return;
  }
}

TemporaryMark& TemporaryMark::operator=(TemporaryMark&& other) noexcept {
  if (this != &other) {
    Clear();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void TemporaryMark::Clear() {
  if (slot_ < 0) return;
  int expected = 2;
  // A slot the exit has taken stays taken: the process is ending.
  (void)Slots()[slot_].state.compare_exchange_strong(expected, 0);
  slot_ = -1;
}

HardExitHold::HardExitHold() { Holds().fetch_add(1); }
HardExitHold::~HardExitHold() {
  // fetch_sub returns the count before the decrement, so 1 means this was the last hold.
  if (Holds().fetch_sub(1) == 1 && ExitPending().load()) HardExit();
}

}  // namespace qx
