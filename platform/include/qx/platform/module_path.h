#pragma once
// The running program's own file.
//
// Wide texts: UTF-16 in std::u16string (as all of the settings tool).
//
// Windows: GetModuleFileNameW(nullptr, ...) with a 260-character buffer.
// Portable: the resolved /proc/self/exe, '/' separated.
#include <string>

namespace qx {

// Full path of the program file (at most 259 characters are returned, as
// the 260-character buffer of the Windows call holds); empty on failure.
std::u16string ModuleFilePath();

}  // namespace qx
