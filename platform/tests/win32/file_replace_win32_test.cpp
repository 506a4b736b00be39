// File replacement on Windows: the old file's attributes stay, and when the
// system cannot replace the file, the commit fails with the old file as it
// was and nothing left beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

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

TEST(Win32FileReplace, FileTheSystemCannotReplaceStaysAsItWas) {
  test::TempFolder folder;
  const std::string path = folder.Write("busy.ini", "old");
  // Another program holds the file open and shares it with no one.
  HANDLE other = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const bool replaced = ReplaceFileContents(path, "new");
  CloseHandle(other);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(test::ReadFileText(path), "old");
  // Nothing of the replacement is left beside it. (Wine's ReplaceFileW leaves
  // a file of its own, "rf*.tmp", when it fails.)
  for (const auto& e : std::filesystem::directory_iterator(folder.Root())) {
    EXPECT_EQ(e.path().filename().string().find(".qxtmp-"), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace qx
