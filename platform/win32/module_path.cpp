// The running program's own file.
#include "qx/platform/module_path.h"

#include <windows.h>

namespace qx {

std::u16string ModuleFilePath() {
  // A 260-character buffer, as the settings tool always used: a longer path
  // comes back cut to 259 characters.
  wchar_t buffer[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (n == 0) return {};
  buffer[MAX_PATH - 1] = L'\0';
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

}  // namespace qx
