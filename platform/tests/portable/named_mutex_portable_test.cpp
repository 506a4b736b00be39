// Where the portable named mutex keeps its lock file: only in a folder of
// the user's own that no one else can write, never through a link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "qx/platform/named_mutex.h"
#include "qx/testing/temp_folder.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Both tests overwrite XDG_RUNTIME_DIR, which belongs to the whole process, so the fixture saves
// it before each test and puts it back afterwards, even when an assertion ends the test early.
class NamedMutexFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_ = v;
  }
  void TearDown() override {
    // An empty optional means the variable was not set at all. That differs from set but empty, so
    // it is unset again rather than given an empty value.
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  static std::string Fallback() { return "/tmp/qx-" + std::to_string(::geteuid()); }
  std::optional<std::string> saved_;
};

TEST_F(NamedMutexFolder, RuntimeFolderOnlyWhenPrivateElseAFolderOfTheUsersOwn) {
  const test::TempFolder folder;
  const fs::path priv = folder.Root() / "runtime";
  const fs::path open = folder.Root() / "shared";
  fs::create_directory(priv);
  fs::create_directory(open);
  // The modes are set with chmod because create_directory applies the umask, which could turn the
  // intended 0777 into 0755.
  ASSERT_EQ(::chmod(priv.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  fs::create_directory_symlink(priv, folder.Root() / "link");
  // The fallback folder lies outside the temporary folder and is shared between runs, so the
  // process id keeps two runs from touching the same lock file.
  const std::string id = "QX folder test " + std::to_string(::getpid());
  const std::string file = "qx-mutex-" + id;

  struct Case {
    fs::path runtime;
    bool usesRuntime;
  };
  for (const Case& c : {Case{priv, true}, Case{open, false}, Case{folder.Root() / "link", false},
                        Case{folder.Root() / "missing", false}, Case{"relative", false}}) {
    SCOPED_TRACE(c.runtime.string());
    ::setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
    ::unlink((Fallback() + "/" + file).c_str());
    auto mutex = CreateNamedMutex(std::u16string(id.begin(), id.end()));
    ASSERT_NE(mutex, nullptr);
    // The link points at priv, so a lock file created through it would show up here. That makes
    // this check cover the link case too.
    EXPECT_EQ(fs::exists(priv / file), c.usesRuntime);
    EXPECT_FALSE(fs::exists(open / file));
    EXPECT_EQ(fs::exists(Fallback() + "/" + file), !c.usesRuntime);
    fs::remove(priv / file);
    ::unlink((Fallback() + "/" + file).c_str());
  }
  // The fallback folder is the user's, with no rights for anyone else.
  struct stat st {};
  // lstat does not follow a link, so a link standing in for the fallback folder fails the S_ISDIR
  // check below.
  ASSERT_EQ(::lstat(Fallback().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(NamedMutexFolder, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  const test::TempFolder folder;
  const fs::path priv = folder.Root() / "runtime";
  fs::create_directory(priv);
  ASSERT_EQ(::chmod(priv.c_str(), 0700), 0);
  ::setenv("XDG_RUNTIME_DIR", priv.c_str(), 1);
  const fs::path victim = folder.Root() / "victim";
  // The link dangles: victim does not exist, so an open that followed the link while creating the
  // file would bring it into being.
  fs::create_symlink(victim, priv / "qx-mutex-QX link test");
  EXPECT_EQ(CreateNamedMutex(u"QX link test"), nullptr);
  EXPECT_FALSE(fs::exists(victim));
}

}  // namespace
}  // namespace qx
