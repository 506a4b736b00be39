/*
 * Builds a shared library's path from the running program's folder and a base name, falling back
 * to the current directory when that folder can't be found.
 */
#include "qx/platform/program_files.h"

#include <windows.h>

#include <vector>

namespace qx {

std::string ProgramDirectory() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return ".\\";
    // A cut path makes n equal the buffer size, so the loop doubles it: 260, 520, up to 33280.
    if (n < buf.size()) {
      std::string path(buf.data(), n);
      const auto sep = path.find_last_of("\\/");
      return sep == std::string::npos ? ".\\" : path.substr(0, sep + 1);
    }
    if (buf.size() >= 32768) return ".\\";
    buf.resize(buf.size() * 2);
  }
}

std::string SharedLibraryFileName(const std::string& base) { return base + ".dll"; }

// An installed Windows program keeps its libraries beside it.
std::string SharedLibraryToLoad(const std::string& base, int /*abi*/) {
  return ProgramDirectory() + SharedLibraryFileName(base);
}

}  // namespace qx
