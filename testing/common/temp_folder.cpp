/*
 * Gives a test a folder that lives as long as its object: construction makes it, the Write calls
 * fill it and destruction removes it.
 */
#include "qx/testing/temp_folder.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace qx::test {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& base) : root_(MakeUniqueFolder(base, "qx-test-")) {}

// Errors land in ec and are ignored, since a destructor must not throw. Owner rights come back
// first, so that a root folder a test has locked can still be emptied.
TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(root_, ec);
}

std::string TempFolder::Write(const std::string& name, std::string_view bytes) const {
  std::ofstream f(root_ / name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return File(name);
}

std::string TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qx::test
