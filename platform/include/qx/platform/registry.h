#pragma once
// Registry values below HKEY_LOCAL_MACHINE.
//
// Wide texts: UTF-16 in std::u16string (as all of the settings tool).
//
// Windows: RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS) and
// RegQueryValueExW. Portable: the file /etc/qx/registry.ini (a section per
// key path), or the host description's sections [Registry:<key path>] (see
// docs/host-description.md).
#include <optional>
#include <string>

namespace qx {

// Reads the string value `valueName` of the key `keyPath` (relative to
// HKEY_LOCAL_MACHINE, '\\' separated). The whole value is returned, without
// its terminator, whatever its length; callers apply their own buffer rules.
// Empty optional when the key cannot be opened or the value is missing or
// is not a string.
std::optional<std::u16string> ReadMachineString(const std::u16string& keyPath,
                                                const std::u16string& valueName);

}  // namespace qx
