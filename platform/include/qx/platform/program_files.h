#pragma once
// Where the running program lives, and how the system names shared
// libraries, so that a program can load a library installed beside it.
#include <string>

namespace qx {

// Folder of the running program's file, with a trailing separator (native
// narrow path: the ANSI code page on Windows).
std::string ProgramDirectory();

// File name of the shared library `base`: "base.dll" on Windows,
// "libbase.so" elsewhere.
std::string SharedLibraryFileName(const std::string& base);

}  // namespace qx
