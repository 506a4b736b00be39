// File replacement on Windows: the old file's attributes stay, and when the
// system cannot replace the file, the commit fails with the old file as it
// was and nothing left beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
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
