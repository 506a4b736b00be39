// The Windows implementations of the file and system queries.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "qx/platform/files.h"
#include "qx/platform/system_info.h"

namespace {

// The process id keeps test runs at the same time apart. GetTempPathA ends its result with a
// backslash, so the stem can follow directly.
std::string TempName(const char* stem) {
  char base[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, base);
  return std::string(base) + stem + std::to_string(GetCurrentProcessId());
}

// CREATE_ALWAYS empties a file left by an earlier run. The handle shares nothing, so it must be
// closed before the code under test opens the file.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  HANDLE h =
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

TEST(Win32Files, StampsAndContents) {
  std::string path = TempName("qxfiles") + ".bin";
  // The length is given because the text has a null byte inside: built from the bare literal, the
  // string would end after "ab".
  WriteFileBytes(path, std::string("ab\0cd", 5));

  // A known last-write time: 2020-01-02 03:04:05 UTC.
  SYSTEMTIME st{2020, 1, 4, 2, 3, 4, 5, 0};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // Setting times needs only the right to write attributes, not access to the data.
  HANDLE h =
      CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The two null pointers leave the creation and access times as they are.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  // A FILETIME is a 64-bit count in two halves. They are joined by shifting, with the high half
  // widened first so that its bits are not lost.
  std::uint64_t expected = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;

  EXPECT_EQ(qx::FileLastWriteTime(path), expected);
  auto stamp = qx::StatFile(path);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5u);
  EXPECT_EQ(stamp->time, expected);

  // The system's own conversion gives the expected value, so the check holds in whatever time zone
  // the machine is set to.
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
  EXPECT_EQ(qx::FileTimeToLocal(expected),
            (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime);

  // Compared by size and content, so a reader that stopped at the null byte would fail here.
  auto bytes = qx::ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("ab\0cd", 5));
  EXPECT_FALSE(qx::ReadWholeFile(path, 4));  // above the limit
  // The limit is inclusive: five bytes pass a limit of 5 and fail one of 4.
  EXPECT_TRUE(qx::ReadWholeFile(path, 5));

  DeleteFileA(path.c_str());
  // With the file gone, each query reports failure instead of a zero time or an empty content.
  EXPECT_FALSE(qx::FileLastWriteTime(path));
  EXPECT_FALSE(qx::StatFile(path));
  EXPECT_FALSE(qx::ReadWholeFile(path));
}

TEST(Win32Files, FoldersAreNotFiles) {
  std::string dir = TempName("qxdir");
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  // A folder exists but has no content to read, so the two file queries refuse it while the time
  // query below accepts it.
  EXPECT_FALSE(qx::StatFile(dir));
  EXPECT_FALSE(qx::ReadWholeFile(dir));
  EXPECT_TRUE(qx::FileLastWriteTime(dir));  // a folder has a time
  RemoveDirectoryA(dir.c_str());
}

TEST(Win32SystemInfo, Queries) {
  EXPECT_EQ(qx::AnsiCodePage(), GetACP());
  EXPECT_EQ(qx::PathSeparator(), '\\');

  std::string drivers = qx::PrinterDriverDirectory();
  ASSERT_FALSE(drivers.empty());
  // The folder comes without a trailing backslash, so a caller adds the separator before a file
  // name.
  EXPECT_NE(drivers.back(), '\\');
  DWORD attributes = GetFileAttributesA(drivers.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << drivers;
}

TEST(Win32SystemInfo, InstalledFonts) {
  // The argument caps the number of fonts returned, and zero gives an empty list.
  EXPECT_TRUE(qx::EnumerateInstalledFonts(0).empty());
  auto all = qx::EnumerateInstalledFonts(1000);
  ASSERT_FALSE(all.empty()) << "no fonts installed in this Wine prefix";
  for (const auto& f : all) {
    EXPECT_FALSE(f.face.empty());
    // A Windows face name has room for 32 characters with its terminator, which leaves 31.
    EXPECT_LE(f.face.size(), 31u);
    // Windows packs the pitch into the low four bits beside the family. They must be masked off
    // here.
    EXPECT_EQ(f.family & 0x0F, 0);
  }
  auto few = qx::EnumerateInstalledFonts(2);
  // The smaller of the two counts, so the test also holds where just one font is installed.
  ASSERT_EQ(few.size(), std::min<std::size_t>(2, all.size()));
  EXPECT_EQ(few[0].face, all[0].face);
}

}  // namespace
