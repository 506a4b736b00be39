// File replacement on Windows: the old file's attributes stay; a file
// another program holds open is tried again for a bounded time, and when
// the system cannot replace it, the commit fails with the old file as it
// was and nothing left beside it; readers of our own never hold it up.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qx/platform/file_replace.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

std::wstring Wide(const std::string& path) { return std::filesystem::path(path).wstring(); }

TEST(Win32FileReplace, AttributesOfTheOldFileStay) {
  test::TempFolder folder;
  const std::string path = folder.Write("hidden.ini", "old");
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  if ((GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
    GTEST_SKIP() << "the file system keeps no hidden attribute";
  }
  ASSERT_TRUE(ReplaceFileContents(path, "new"));
  EXPECT_EQ(test::ReadFileText(path), "new");
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Names a program gives in other forms than the full one: relative to the
// current folder, and, under Wine, the Unix form of the path.
TEST(Win32FileReplace, ExistingFileNamedRelativelyOrInUnixFormIsReplaced) {
  test::TempFolder folder;
  const std::string path = folder.Write("named.ini", "old");
  std::vector<std::string> names;
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  names.emplace_back("named.ini");
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName != nullptr) {
    if (char* name = unixName(Wide(path).c_str())) {
      names.emplace_back(name);
      HeapFree(GetProcessHeap(), 0, name);
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string contents = "new " + std::to_string(i);
    EXPECT_TRUE(ReplaceFileContents(names[i], contents)) << names[i];
    EXPECT_EQ(test::ReadFileText(path), contents) << names[i];
  }
  std::filesystem::current_path(saved);
}

// A clock that moves only when slept on; `onSleep` runs at each sleep with
// the number of sleeps so far (a test lets another program close its file).
class SleepCountingClock final : public IClock {
 public:
  std::uint32_t TickCount() override { return now_; }
  void Sleep(std::uint32_t ms) override {
    now_ += ms;
    ++sleeps;
    if (onSleep) onSleep(sleeps);
  }
  int sleeps = 0;
  std::function<void(int)> onSleep;

 private:
  std::uint32_t now_ = 0xFFFFFF00u;  // wraps during the wait
};

bool CommitContents(const std::string& path, std::string_view bytes, IClock& clock) {
  FileReplacement file;
  return file.Begin(path) && file.WriteAt(0, bytes.data(), bytes.size()) && file.Commit(clock);
}

void ExpectNoTemporaryFile(const std::filesystem::path& folder) {
  // (Wine's ReplaceFileW leaves a file of its own, "rf*.tmp", when it fails.)
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().find(".qxtmp-"), std::string::npos) << e.path();
  }
}

// Another program holds the file open and shares it with no one for longer
// than a commit waits: the commit gives up after kReplaceBusyWaitMs on its
// clock, with the old file as it was and nothing left beside it.
TEST(Win32FileReplace, FileHeldLongerThanTheWaitStaysAsItWas) {
  test::TempFolder folder;
  const std::string path = folder.Write("busy.ini", "old");
  HANDLE other = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  SleepCountingClock clock;
  const bool replaced = CommitContents(path, "new", clock);
  CloseHandle(other);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(clock.sleeps, static_cast<int>(kReplaceBusyWaitMs / kReplaceBusyPollMs));
  EXPECT_EQ(test::ReadFileText(path), "old");
  ExpectNoTemporaryFile(folder.Root());
}

// The same program lets the file go within the wait: the commit goes
// through once it is free.
TEST(Win32FileReplace, FileLetGoWithinTheWaitIsReplaced) {
  test::TempFolder folder;
  const std::string path = folder.Write("briefly.ini", "old");
  HANDLE other = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  SleepCountingClock clock;
  clock.onSleep = [&](int sleeps) {
    if (sleeps == 3) {
      CloseHandle(other);
      other = INVALID_HANDLE_VALUE;
    }
  };
  EXPECT_TRUE(CommitContents(path, "new", clock));
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_EQ(clock.sleeps, 3);
  EXPECT_EQ(test::ReadFileText(path), "new");
  ExpectNoTemporaryFile(folder.Root());
}

// A reader of our own (every read of the platform layer) shares delete: the
// replacement goes ahead at once while it reads, and the reader keeps
// reading the old contents.
TEST(Win32FileReplace, OwnReaderDoesNotHoldUpAReplacement) {
  test::TempFolder folder;
  const std::string path = folder.Write("read.ini", "old contents");
  std::FILE* reader = OpenRegularFile(path);
  ASSERT_NE(reader, nullptr);
  SleepCountingClock clock;
  const bool replaced = CommitContents(path, "new", clock);
  char text[16] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, reader);
  (void)std::fclose(reader);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(std::string(text, got), "old contents");
  EXPECT_EQ(test::ReadFileText(path), "new");
}

}  // namespace
}  // namespace qx
