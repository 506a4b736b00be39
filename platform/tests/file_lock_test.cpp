#include "qx/platform/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qx/platform/file_replace.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

class ManualClock final : public IClock {
 public:
  std::uint32_t TickCount() override { return now; }
  void Sleep(std::uint32_t ms) override { now += ms; }
  std::uint32_t now = 5;
};

std::u16string Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

class FileLockTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  test::TempFolder folder_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The read-modify-replace the lock is made for: a counter in a file that is
// replaced by rename on every step. Without the lock, steps of different
// threads read the same value and increments are lost.
TEST_F(FileLockTest, ThreadsIncrementingOneReplacedFileLoseNoUpdate) {
  const std::string counter = Path("counter.ini");
  ASSERT_TRUE(ReplaceFileContents(counter, "0"));
  constexpr int kThreads = 8;
  constexpr int kSteps = 40;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSteps; ++i) {
        auto lock = LockFileFor(Wide(counter), SystemClock(), 20000);
        if (!lock) {
          ++failures[t];
          continue;
        }
        const int value = std::stoi(ReadAll(counter));
        if (!ReplaceFileContents(counter, std::to_string(value + 1))) ++failures[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  EXPECT_EQ(ReadAll(counter), std::to_string(kThreads * kSteps));
  EXPECT_TRUE(std::filesystem::exists(counter + ".lock"));  // stays: it is the lock
}

// A held lock makes the next taker wait on its clock for the time-out and
// give up; released, it is free at once. What cannot be a lock file (a
// folder in its place, a path in a missing folder) gives no lock.
TEST_F(FileLockTest, WaitsOnTheClockGivesUpAndRefusesWhatIsNoFile) {
  const std::u16string file = Wide(Path("last.ini"));
  ManualClock clock;
  auto first = LockFileFor(file, clock, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LockFileFor(file, clock, 500), nullptr);
  EXPECT_GE(clock.now, 505u);
  EXPECT_LT(clock.now, 505u + 2 * kFileLockPollMs);
  first.reset();
  const std::uint32_t before = clock.now;
  EXPECT_NE(LockFileFor(file, clock, 500), nullptr);
  EXPECT_EQ(clock.now, before);

  std::filesystem::create_directories(folder_.Root() / "folder.ini.lock");
  EXPECT_EQ(LockFileFor(Wide(Path("folder.ini")), clock, 0), nullptr);
  EXPECT_EQ(LockFileFor(Wide(Path("missing/last.ini")), clock, 0), nullptr);
  EXPECT_EQ(LockFileFor(u"", clock, 0), nullptr);
}

}  // namespace
}  // namespace qx
