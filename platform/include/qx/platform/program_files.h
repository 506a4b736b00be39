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

// The shared library `base` of ABI version `abi` as a program loads it at run
// time: the file beside the program when there is one (a build tree, a
// Windows installation folder); otherwise, on the portable build, the
// versioned name ("libbase.so.ABI") for the system's loader to find in the
// installed library folders.
std::string SharedLibraryToLoad(const std::string& base, int abi);

}  // namespace qx
