#pragma once
// A named mutex shared between processes: the settings tool's guard against
// a second running copy.
//
// Windows: CreateMutexW(nullptr, TRUE, name); the handle is closed when the
// object is destroyed, so the mutex disappears with its last holder.
// Portable: an exclusive lock (flock) on a file named after the mutex in a
// folder only the user can write: the runtime directory ($XDG_RUNTIME_DIR)
// when it is the user's own and mode 0700, else /tmp/qx-<uid> (made 0700,
// refused when another user made it or it has other rights); the lock goes
// with the process.
#include <memory>
#include <string>

namespace qx {

class NamedMutex {
 public:
  virtual ~NamedMutex() = default;
  // True when the mutex existed before this object created it (another copy
  // holds it; Windows: ERROR_ALREADY_EXISTS).
  virtual bool AlreadyExisted() const = 0;
};

// Creates (or opens) the mutex `name` with initial ownership. Empty when it
// can be neither created nor opened.
std::unique_ptr<NamedMutex> CreateNamedMutex(const std::u16string& name);

}  // namespace qx
