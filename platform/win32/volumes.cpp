// Logical drives, their types and volume labels.
#include "qx/platform/volumes.h"

#include <windows.h>

namespace qx {

std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

DriveType GetDriveKind(const std::u16string& root) {
  UINT type = GetDriveTypeW(reinterpret_cast<LPCWSTR>(root.c_str()));
  return type <= 6 ? static_cast<DriveType>(type) : DriveType::Unknown;
}

std::optional<std::u16string> GetVolumeLabel(const std::u16string& root) {
  // Keep a drive without a medium from raising a system error box.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  wchar_t label[MAX_PATH] = {};  // the tool's 260-character label buffer
  BOOL ok = GetVolumeInformationW(reinterpret_cast<LPCWSTR>(root.c_str()), label, MAX_PATH, nullptr, nullptr,
                                  nullptr, nullptr, 0);
  SetErrorMode(previous);
  if (!ok) return std::nullopt;
  label[MAX_PATH - 1] = L'\0';
  return std::u16string(reinterpret_cast<const char16_t*>(label));
}

}  // namespace qx
