// The interrupt handlers: the first interrupt only sets the flag, the
// second ends the process with status 130 and removes the temporary files
// and folders still marked, a hold keeps the process until it is released.
// Each case runs in a child process, as the handlers are process-wide.
#include "qx/platform/interrupt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "qx/platform/file_replace.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

std::size_t Entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// In the child: a replacement under way (its temporary twin exists beside
// the old file) and a marked scratch folder holding a marked file.
void StartWork(const fs::path& root, FileReplacement& r) {
  std::ofstream(root / "out.txt") << "old";
  if (!r.Begin((root / "out.txt").string()) || !r.WriteAt(0, "new", 3)) _exit(3);
  fs::create_directory(root / "scratch");
  std::ofstream(root / "scratch" / "part") << "x";
}

TEST(Interrupt, SecondInterruptRemovesMarkedTemporariesAndExits130) {
  test::TempFolder folder;
  const fs::path& root = folder.Root();
  EXPECT_EXIT(
      {
        CatchInterrupt();
        FileReplacement r;
        StartWork(root, r);
        TemporaryMark scratch(root / "scratch", true);
        TemporaryMark part(root / "scratch" / "part");
        if (Entries(root) != 3) _exit(4);  // out.txt, its twin, scratch
        (void)std::raise(SIGINT);
        if (!InterruptRequested()) _exit(5);  // the first one only asks
        (void)std::raise(SIGTERM);
        _exit(6);
      },
      ::testing::ExitedWithCode(130), "");
  // The old file as it was, nothing else.
  ASSERT_EQ(Entries(root), 1u);
  EXPECT_EQ(test::ReadFileText(root / "out.txt"), "old");
}

TEST(Interrupt, ClearedMarksAreLeftAlone) {
  test::TempFolder folder;
  const fs::path& root = folder.Root();
  EXPECT_EXIT(
      {
        CatchInterrupt();
        {
          FileReplacement r;
          StartWork(root, r);
          if (!r.Commit()) _exit(4);
        }
        TemporaryMark kept(root / "scratch" / "part");
        kept.Clear();
        (void)std::raise(SIGINT);
        (void)std::raise(SIGINT);
        _exit(6);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(test::ReadFileText(root / "out.txt"), "new");
  EXPECT_TRUE(fs::exists(root / "scratch" / "part"));
  EXPECT_EQ(Entries(root), 2u);
}

TEST(Interrupt, HoldDefersTheHardExitUntilReleased) {
  test::TempFolder folder;
  const fs::path& root = folder.Root();
  EXPECT_EXIT(
      {
        CatchInterrupt();
        FileReplacement r;
        StartWork(root, r);
        {
          HardExitHold hold;
          (void)std::raise(SIGINT);
          (void)std::raise(SIGINT);
          // Still here: the held work ends as it would.
          std::ofstream(root / "held") << "reached";
        }
        _exit(6);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(test::ReadFileText(root / "held"), "reached");
  EXPECT_EQ(test::ReadFileText(root / "out.txt"), "old");
  EXPECT_EQ(Entries(root), 3u);  // out.txt, held, scratch (not marked here)
}

}  // namespace
}  // namespace qx
