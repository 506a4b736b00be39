#pragma once
// Dynamic libraries: load one by path, find an exported symbol, release it.
//
// Windows: LoadLibraryA / GetProcAddress / FreeLibrary (ANSI paths).
// Portable: dlopen (immediate binding, local symbols) / dlsym / dlclose.
#include <string>

namespace qx {

// Opaque handle of a loaded library; null when loading failed.
using LibraryHandle = void*;

// Loads the library file at `path`. Null on failure (missing file, wrong
// format, or a library whose start-up code refused to load).
LibraryHandle LoadDynamicLibrary(const std::string& path);

// The address of the exported symbol `name`, or null when the library does
// not export it. The caller casts it to the function type it expects.
void* FindLibrarySymbol(LibraryHandle library, const char* name);

// Releases one reference taken by LoadDynamicLibrary. Null is ignored.
void FreeDynamicLibrary(LibraryHandle library);

}  // namespace qx
