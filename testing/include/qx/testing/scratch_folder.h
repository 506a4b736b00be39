#pragma once
// A folder for the files a fuzz target must go through (readers that take a
// path, writers that replace a file durably): one per process, since targets
// may run side by side; in memory (tmpfs) where the system has such a
// folder, because a durable replacement on a disk costs a flush per input;
// removed with everything in it when the process ends, so that repeated runs
// leave nothing behind.
#include <filesystem>
#include <string>
#include <system_error>

#include "qx/testing/temp_folder.h"

namespace qx::test {

class ScratchFolder {
 public:
  // The path of `name` inside the process's folder.
  static std::string Path(const std::string& name) { return Instance().File(name); }

 private:
  static const TempFolder& Instance() {
    static const TempFolder folder(Base());
    return folder;
  }
  static std::filesystem::path Base() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
  }
};

}  // namespace qx::test
