/*
 * Finds the running program's folder through /proc and builds shared library names, preferring a
 * copy beside the executable over a bare versioned name.
 */
#include "qx/platform/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qx {

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  // readlink adds no terminator, so the string is built from the returned count.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string SharedLibraryFileName(const std::string& base) { return "lib" + base + ".so"; }

std::string SharedLibraryToLoad(const std::string& base, int abi) {
  std::string beside = ProgramDirectory() + SharedLibraryFileName(base);
  struct stat info {};
  if (::stat(beside.c_str(), &info) == 0) return beside;
  // No folder here: base "abc" with abi 3 gives "libabc.so.3", which dlopen would look up on the
  // loader's search path.
  return SharedLibraryFileName(base) + "." + std::to_string(abi);
}

}  // namespace qx
