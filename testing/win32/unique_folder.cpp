// The C runtime has no mkdtemp: a random name is tried until creating the
// folder succeeds, and a name that exists already is never used.
#include <random>
#include <stdexcept>
#include <system_error>

#include "qx/testing/temp_folder.h"

namespace qx::test {

std::filesystem::path MakeUniqueFolder(const std::filesystem::path& base, const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 12; ++i) name += kLetters[pick(random)];
    const std::filesystem::path path = base / name;
    std::error_code ec;
    if (std::filesystem::create_directory(path, ec)) return path;
    if (ec) throw std::system_error(ec, "cannot create a folder in " + base.string());
  }
  throw std::runtime_error("no free folder name in " + base.string());
}

}  // namespace qx::test
