// Pipes, devices and permissions on POSIX systems.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "qx/platform/clock.h"
#include "qx/platform/file_lock.h"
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

// Special mode bits stay only with the owner: run as an unprivileged user,
// a replacement cannot give the file back to its owner, and a set-user-ID
// program would otherwise run as the writer. Needs root to make the users.
TEST_F(FileReplacePosix, SpecialModeBitsStayOnlyWithTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(::chmod(folder_.Root().c_str(), 0777), 0);
  const std::string path = Path("tool");
  struct Case {
    bool asOtherUser;
    mode_t expected;
    uid_t owner;
  };
  for (const Case c : {Case{false, 07755, 0}, Case{true, 0755, 65534}}) {
    SCOPED_TRACE(c.asOtherUser);
    std::ofstream(path) << "old";
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), 07755), 0);
    if (c.asOtherUser) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && ReplaceFileContents(path, "new") ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ASSERT_TRUE(ReplaceFileContents(path, "new"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(st.st_uid, c.owner);
  }
}

// A folder shared by a group (set-group-ID, group may write: the settings
// tool's folder of an installed system, group lpadmin): whatever the
// writer's umask, files made or replaced there stay readable and writable
// by the group, and another member can take the lock and replace a file
// that a first member made, with neither the lock file's nor the file's
// write right. Elsewhere the umask rules. Needs root to act as two users.
TEST_F(FileReplacePosix, SharedGroupFolderKeepsFilesUsableByEveryMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr gid_t kGroup = 65534;
  constexpr uid_t kMember = 65534;
  const std::string shared = Path("shared");
  const std::string plain = Path("plain");
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(plain.c_str(), 0700), 0);
  ASSERT_EQ(::chown(shared.c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
  ASSERT_EQ(::chmod(folder_.Root().c_str(), 0755), 0);
  const mode_t umask = ::umask(077);
  struct Restore {
    mode_t mask;
    ~Restore() { ::umask(mask); }
  } restore{umask};
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const std::string file = shared + "/qxdevset_QX-7100.ini";
  ASSERT_TRUE(ReplaceFileContents(plain + "/new.ini", "x"));
  EXPECT_EQ(modeOf(plain + "/new.ini"), 0600u);  // the umask, elsewhere
  ASSERT_TRUE(ReplaceFileContents(file, "by root"));
  EXPECT_EQ(modeOf(file), 0660u);
  IClock& clock = SystemClock();
  { ASSERT_NE(LockFileFor(std::u16string(file.begin(), file.end()), clock, 0), nullptr); }
  EXPECT_EQ(modeOf(file + ".lock"), 0644u);  // no one but root may write it

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kGroup) == 0 && ::setuid(kMember) == 0;
    const auto lock = LockFileFor(std::u16string(file.begin(), file.end()), clock, 0);
    ::_exit(!dropped ? 2 : lock == nullptr ? 3 : ReplaceFileContents(file, "by a member") ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop rights, 3: no lock, 4: no replacement";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kMember);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(test::ReadFileText(file), "by a member");
}

// Symbolic links stay links whether or not their file exists; a hard link is
// another name of the old file and keeps its contents; a loop of links is
// refused with nothing written.
TEST_F(FileReplacePosix, LinksStayLinksAndHardLinksKeepTheOldFile) {
  auto read = [](const std::string& p) { return test::ReadFileText(p); };
  auto isLink = [](const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub/target.ini", Path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("dangling", Path("chain").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(Path("chain"), "made through two links"));
  EXPECT_TRUE(isLink(Path("chain")));
  EXPECT_TRUE(isLink(Path("dangling")));
  EXPECT_EQ(read(Path("sub/target.ini")), "made through two links");
  // Only the target and the two links: no temporary file left anywhere.
  const auto entries = std::distance(std::filesystem::recursive_directory_iterator(folder_.Root()),
                                     std::filesystem::recursive_directory_iterator());
  EXPECT_EQ(entries, 4);  // sub, sub/target.ini, dangling, chain

  const std::string file = Path("doc.ini");
  std::ofstream(file) << "old";
  ASSERT_EQ(::link(file.c_str(), Path("other-name.ini").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(file, "new"));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(read(Path("other-name.ini")), "old");

  ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
  EXPECT_FALSE(ReplaceFileContents(Path("loop-a"), "x"));
  EXPECT_TRUE(isLink(Path("loop-a")));
  EXPECT_TRUE(isLink(Path("loop-b")));
}

// Extended attributes belong to the old inode and are not carried over
// (where the file system takes them at all).
TEST_F(FileReplacePosix, ExtendedAttributesAreNotCarriedOver) {
  const std::string file = Path("doc.ini");
  std::ofstream(file) << "old";
  if (::setxattr(file.c_str(), "user.qx", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
  ASSERT_TRUE(ReplaceFileContents(file, "new"));
  char value[4];
  EXPECT_LT(::getxattr(file.c_str(), "user.qx", value, sizeof value), 0);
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
