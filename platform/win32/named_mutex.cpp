// Named mutexes through the Windows kernel.
#include "qx/platform/named_mutex.h"

#include <windows.h>

namespace qx {
namespace {

class WindowsMutex final : public NamedMutex {
 public:
  WindowsMutex(HANDLE handle, bool existed) : handle_(handle), existed_(existed) {}
  ~WindowsMutex() override { CloseHandle(handle_); }
  bool AlreadyExisted() const override { return existed_; }

 private:
  HANDLE handle_;
  bool existed_;
};

}  // namespace

// Asks for initial ownership, which Windows grants only when this call creates the mutex; a null
// result means no handle was obtained.
std::unique_ptr<NamedMutex> CreateNamedMutex(const std::u16string& name) {
  HANDLE handle = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(name.c_str()));
  if (handle == nullptr) return nullptr;
  // Read straight after CreateMutexW, since a later call may overwrite the thread's last error.
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return std::make_unique<WindowsMutex>(handle, existed);
}

}  // namespace qx
