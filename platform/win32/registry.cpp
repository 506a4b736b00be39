// String values below HKEY_LOCAL_MACHINE.
#include "qx/platform/registry.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace qx {

std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                const std::u16string& valueName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(keyPath.c_str()), 0, KEY_ALL_ACCESS,
                    &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::u16string> result;
  auto name = reinterpret_cast<LPCWSTR>(valueName.c_str());
  // The value may change between the size query and the read: retry with
  // the new size a few times. The buffer has room for a terminator the
  // stored value may lack.
  DWORD type = 0;
  DWORD bytes = 0;
  LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
  for (int attempt = 0; attempt < 4 && status == ERROR_SUCCESS; ++attempt) {
    if (type != REG_SZ && type != REG_EXPAND_SZ) break;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 2, L'\0');
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    if (status == ERROR_MORE_DATA) {
      bytes = size;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) break;
    // Up to the first terminator within the bytes returned.
    std::size_t chars = std::min<std::size_t>(size / sizeof(wchar_t), buffer.size() - 1);
    std::size_t length = 0;
    while (length < chars && buffer[length] != L'\0') ++length;
    result = std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    break;
  }
  RegCloseKey(key);
  return result;
}

}  // namespace qx
