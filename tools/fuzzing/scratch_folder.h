#pragma once
// A folder for the files a fuzz target must go through (readers that take a
// path, writers that replace a file durably): one per process, since targets
// may run side by side; in memory (tmpfs) where the system has such a
// folder, because a durable replacement on a disk costs a flush per input;
// removed with everything in it when the process ends, so that repeated runs
// leave nothing behind.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qx::fuzzing {

class ScratchFolder {
 public:
  // The path of `name` inside the process's folder.
  static std::string Path(const std::string& name) { return (Instance().dir_ / name).string(); }

  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path(ec);
    dir_ = base / ("qx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  static ScratchFolder& Instance() {
    static ScratchFolder folder;
    return folder;
  }

  std::filesystem::path dir_;
};

}  // namespace qx::fuzzing
