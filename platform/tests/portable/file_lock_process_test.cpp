// The file lock between processes: children forked from the test each
// increment a counter file that is replaced by rename, under the lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "qx/platform/file_lock.h"
#include "qx/platform/file_replace.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileLockProcesses, ManyProcessesIncrementingOneReplacedFileLoseNoUpdate) {
  test::TempFolder folder;
  const std::string counter = folder.File("qxdevset_QX-7100.ini");
  // Widens byte by byte, which is right only for an ASCII path.
  const std::u16string wide(counter.begin(), counter.end());
  ASSERT_TRUE(ReplaceFileContents(counter, "0"));
  constexpr int kProcesses = 12;
  constexpr int kSteps = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit, so the objects copied by fork, the TempFolder among them,
    // are not destroyed in it.
    if (pid == 0) {
      // The count lives in the child's own memory, so the parent learns of failures only through
      // the exit status.
      int failed = 0;
      for (int i = 0; i < kSteps; ++i) {
        // The lock covers reading and replacing, and is released at the end of each step so that
        // other processes get their turn.
        auto lock = LockFileFor(wide, SystemClock(), 20000);
        if (!lock) {
          ++failed;
          continue;
        }
        const int value = std::stoi(ReadAll(counter));
        if (!ReplaceFileContents(counter, std::to_string(value + 1))) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Meaningful only after the waits above; 12 * 25 makes 300.
  EXPECT_EQ(ReadAll(counter), std::to_string(kProcesses * kSteps));
}

}  // namespace
}  // namespace qx
