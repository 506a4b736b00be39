#pragma once
// What the interrupt handlers of every system share: the marks of
// temporary files and folders, kept in fixed slots so that a signal handler
// (or Windows' control handler thread) can remove them without allocating or
// locking, and the hold of the hard exit.
//
// A slot is free (0), being filled (1), marked (2) or taken by the exit (3).
// Only the thread that moved a slot from 2 to 3 reads its name, so a mark
// cleared and reused at the same time is never half read; a slot taken by
// the exit stays taken, as the process is ending.
#include <atomic>
#include <cstddef>
#include <filesystem>

namespace qx::interrupt_detail {

using Unit = std::filesystem::path::value_type;
inline constexpr int kSlots = 64;
inline constexpr std::size_t kMaxUnits = 4096;

struct Slot {
  std::atomic<int> state{0};
  std::atomic<bool> folder{false};
  Unit name[kMaxUnits];
};

Slot* Slots();
std::atomic<bool>& Interrupted();
std::atomic<int>& Holds();
std::atomic<bool>& ExitPending();

// Removes the marked files, then the marked folders, and ends the process
// with status 130. Safe in a signal handler; defined per system.
[[noreturn]] void HardExit();

// The second interrupt: ends the process now, or as the last hold goes.
inline void SecondInterrupt() {
  ExitPending().store(true);
  if (Holds().load() == 0) HardExit();
}

// Takes every marked slot whose kind is `folders` and calls remove(name).
template <typename Remove>
void RemoveMarked(bool folders, Remove remove) {
  Slot* slots = Slots();
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].state.load() != 2 || slots[i].folder.load() != folders) continue;
    int expected = 2;
    if (slots[i].state.compare_exchange_strong(expected, 3)) remove(slots[i].name);
  }
}

}  // namespace qx::interrupt_detail
