// Pipes, devices and permissions on POSIX systems.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "qx/platform/file_replace.h"
#include "qx/platform/files.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

class FileReplacePosix : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  test::TempFolder folder_;
};

TEST_F(FileReplacePosix, PipesAndDevicesAreRefusedWithoutWaiting) {
  // Opening a pipe without a writer would wait for one: these return at once.
  const std::string pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(QueryPathKind(path), PathKind::kOther);
    EXPECT_EQ(OpenRegularFile(path), nullptr);
    EXPECT_FALSE(ReadWholeFile(path).has_value());
    FileReplacement r;
    EXPECT_FALSE(r.Begin(path));
  }
  struct stat st {};
  ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // still the pipe
}

TEST_F(FileReplacePosix, ReplacementKeepsTheModeAndFollowsLinks) {
  const std::string path = Path("settings.ini");
  std::ofstream(path) << "old";
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFileContents(path, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A link stays a link; the file it points to is replaced.
  const std::string link = Path("link.ini");
  ASSERT_EQ(::symlink("settings.ini", link.c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(link, "through the link"));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "through the link");
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

TEST(ReadWholeFile, ReadsKernelFilesThatReportNoSize) {
  auto bytes = ReadWholeFile("/proc/self/mountinfo", 16u << 20);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_FALSE(bytes->empty());
  EXPECT_FALSE(ReadWholeFile("/proc/self/mountinfo", 4).has_value());  // above the limit
}

}  // namespace
}  // namespace qx
