// mkdtemp creates the folder with a name nobody can predict, only for its
// owner, and never takes an existing one.
#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "qx/testing/temp_folder.h"

namespace qx::test {

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& base, const std::string& prefix) {
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create a folder in " + base.string());
  }
  return pattern;
}

}  // namespace qx::test
