// The console control handler: Ctrl+C and Ctrl+Break set the flag, the
// second one ends the process with status 130 after removing the marked
// temporary files (a file replacement's twin still open among them), other
// events are left to the next handler. Each case runs in a child process,
// as the handler is process-wide. (A Ctrl+C event sent through the console
// would reach every process on it, the test runner's too: the handler is
// called directly.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "qx/platform/file_replace.h"
#include "qx/platform/interrupt.h"
#include "qx/testing/temp_folder.h"

namespace qx::interrupt_detail {
BOOL WINAPI OnControl(DWORD event);
}

namespace qx {
namespace {

namespace fs = std::filesystem;
using interrupt_detail::OnControl;

std::size_t Entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(Win32Interrupt, SecondControlEventRemovesMarkedTemporariesAndExits130) {
  // On Windows the death test's child runs this body again from the start:
  // the parent's folder reaches it through the environment.
  const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  std::optional<test::TempFolder> folder;
  if (!child) {
    folder.emplace();
    ASSERT_TRUE(SetEnvironmentVariableW(L"QX_INTERRUPT_TEST_DIR", folder->Root().wstring().c_str()));
  }
  wchar_t shared[MAX_PATH] = L"";
  ASSERT_GT(GetEnvironmentVariableW(L"QX_INTERRUPT_TEST_DIR", shared, MAX_PATH), 0u);
  const fs::path root(shared);
  EXPECT_EXIT(
      {
        std::ofstream(root / "out.txt") << "old";
        FileReplacement r;
        if (!r.Begin((root / "out.txt").u16string()) || !r.WriteAt(0, "new", 3)) ExitProcess(3);
        if (Entries(root) != 2) ExitProcess(4);  // out.txt and its twin, open
        if (OnControl(CTRL_LOGOFF_EVENT + 100) != FALSE) ExitProcess(5);
        if (OnControl(CTRL_C_EVENT) != TRUE || !InterruptRequested()) ExitProcess(6);
        OnControl(CTRL_BREAK_EVENT);
        ExitProcess(7);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(Entries(root), 1u);
  EXPECT_EQ(test::ReadFileText(root / "out.txt"), "old");
}

}  // namespace
}  // namespace qx
