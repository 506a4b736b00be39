#pragma once
// An exclusive lock between threads and processes around a read-modify-
// replace of one file. Files are replaced by renaming a new file over them,
// so the lock cannot live on the file itself: it lives on a lock file beside
// it (the file's path + ".lock"), which is created when missing and never
// removed or replaced.
//
// Windows: LockFileEx on a handle of the lock file. Portable: flock on an
// open file description of the lock file. Each lock opens the file anew, so
// two locks of one process exclude each other as two processes do. A lock
// goes with its object, or with the process that held it.
#include <cstdint>
#include <memory>
#include <string>

#include "qx/platform/clock.h"

namespace qx {

class FileLock {
 public:
  virtual ~FileLock() = default;
};

// The lock file that guards `path`.
std::u16string LockFilePath(const std::u16string& path);

// Takes the lock that guards `path`, trying again every kFileLockPollMs on
// `clock` while another holder keeps it. Empty when the lock file cannot be
// opened or created, or the lock was not had within `timeoutMs`.
inline constexpr std::uint32_t kFileLockPollMs = 10;
std::unique_ptr<FileLock> LockFileFor(const std::u16string& path, IClock& clock, std::uint32_t timeoutMs);

}  // namespace qx
