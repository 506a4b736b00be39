// Dynamic libraries through the Windows loader.
#include "qx/platform/dynlib.h"

#include <windows.h>

namespace qx {

// Gives null when the loader fails. The path is read in the ANSI code page.
LibraryHandle LoadDynamicLibrary(const std::string& path) {
  return reinterpret_cast<LibraryHandle>(LoadLibraryA(path.c_str()));
}

void* FindLibrarySymbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeDynamicLibrary(LibraryHandle library) {
  // Null is accepted, so the result of a failed load can be passed on unchecked.
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace qx
