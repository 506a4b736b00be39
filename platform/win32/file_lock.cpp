// File locks on Windows: LockFileEx on the lock file beside the guarded file.
#include "qx/platform/file_lock.h"

#include <windows.h>

namespace qx {
namespace {

// Owns a handle whose first byte is already locked. Destroying the object releases the lock, and
// the lock file itself stays on disk for the next user.
class WindowsFileLock final : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}
  ~WindowsFileLock() override {
    // Must name the same range as the LockFileEx call below: one byte at offset 0.
    OVERLAPPED at{};
    UnlockFileEx(handle_, 0, 1, 0, &at);
    CloseHandle(handle_);
  }
  // A copy would unlock and close the same handle a second time.
  WindowsFileLock(const WindowsFileLock&) = delete;
  WindowsFileLock& operator=(const WindowsFileLock&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

std::u16string LockFilePath(const std::u16string& path) { return path + u".lock"; }

std::unique_ptr<FileLock> LockFileFor(const std::u16string& path, IClock& clock, std::uint32_t timeoutMs) {
  if (path.empty()) return nullptr;
  const std::u16string lockPath = LockFilePath(path);
  const std::wstring wide(lockPath.begin(), lockPath.end());
  // Sharing is wide open so that competitors can open the file too. The byte lock, not the open,
  // decides who waits.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  const std::uint32_t start = clock.TickCount();
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return std::make_unique<WindowsFileLock>(handle);
    }
    // Only a lock held by someone else is worth waiting for. Other errors end the attempt at once.
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) break;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 0x20, 32
    // ms. A timeout of 0 gives a single try.
    if (clock.TickCount() - start >= timeoutMs) break;
    clock.Sleep(kFileLockPollMs);
  }
  CloseHandle(handle);
  return nullptr;
}

}  // namespace qx
