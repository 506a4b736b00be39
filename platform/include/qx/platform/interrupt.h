#pragma once
// The user's interrupt (Ctrl+C) for programs that stop cleanly: once
// CatchInterrupt has run, an interrupt no longer ends the process but sets a
// flag the program polls, so that it can stop at its next safe point, remove
// what it made on the way and report. A second interrupt ends the process at
// once with status 130, after removing every temporary file and folder still
// marked (TemporaryMark), unless a HardExitHold is alive: then it ends when
// the last hold is released.
//
// Windows: a console control handler for Ctrl+C and Ctrl+Break; closing the
// console window counts as a first interrupt, and the process ends through
// the same clean-up a few seconds later if it has not ended by itself (the
// system allows no longer). Portable: handlers for SIGINT and SIGTERM, and
// for SIGHUP unless the process was started ignoring it (nohup).
#include <filesystem>

namespace qx {

inline constexpr int kInterruptedExitStatus = 130;

void CatchInterrupt();
// True once an interrupt arrived after CatchInterrupt.
bool InterruptRequested();

// A temporary file (or an empty folder, removed after the files) that the
// process made and has not yet put in place or removed: a hard exit removes
// it. Marking is bounded (a few dozen at once, paths of at most 4095 units);
// beyond that a file is simply not marked. The mark goes with the object.
class TemporaryMark {
 public:
  TemporaryMark() = default;
  explicit TemporaryMark(const std::filesystem::path& path, bool folder = false);
  ~TemporaryMark() { Clear(); }
  TemporaryMark(const TemporaryMark&) = delete;
  TemporaryMark& operator=(const TemporaryMark&) = delete;
  TemporaryMark(TemporaryMark&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  TemporaryMark& operator=(TemporaryMark&& other) noexcept;

  bool Marked() const { return slot_ >= 0; }
  // The file was put in place or removed: a hard exit leaves its name alone.
  void Clear();

 private:
  int slot_ = -1;
};

// While one is alive, a second interrupt does not end the process at once:
// for calls that clean up after themselves but cannot be told to stop (a
// library's conversion writing its output).
class HardExitHold {
 public:
  HardExitHold();
  ~HardExitHold();
  HardExitHold(const HardExitHold&) = delete;
  HardExitHold& operator=(const HardExitHold&) = delete;
};

}  // namespace qx
