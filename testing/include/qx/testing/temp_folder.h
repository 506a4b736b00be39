#pragma once
// A fresh folder for one test: created exclusively (never an existing
// folder taken over), removed with everything in it when the object ends.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx::test {

class TempFolder {
 public:
  // A new folder inside the system's temporary folder.
  TempFolder();
  // A new folder inside `base` (which must exist).
  explicit TempFolder(const std::filesystem::path& base);
  // Gives the owner back full rights on the folder (a test may have taken
  // them away) and removes it.
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // The path of `name` inside the folder.
  std::string File(const std::string& name) const { return (root_ / name).string(); }
  // Writes `bytes` to `name` (replacing it) and returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const;
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path root_;
};

// The whole content of a file (empty when it cannot be read).
std::string ReadFileText(const std::filesystem::path& path);

// Creates a new folder inside `base` whose name starts with `prefix` and
// ends in characters chosen so that no other process can guess or take it;
// fails (throws) rather than use a folder that already exists. One
// implementation per system.
std::filesystem::path MakeUniqueFolder(const std::filesystem::path& base, const std::string& prefix);

}  // namespace qx::test
