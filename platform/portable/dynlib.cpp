// Dynamic libraries through the dynamic linker.
#include "qx/platform/dynlib.h"

#include <dlfcn.h>

namespace qx {

LibraryHandle LoadDynamicLibrary(const std::string& path) {
  // Local binding keeps the symbols of one library from standing in for
  // those of another loaded later.
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(LibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void FreeDynamicLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace qx
