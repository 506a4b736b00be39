// Named mutexes on the portable build: an exclusive, non-waiting lock on a
// file "qx-mutex-<name>" in a folder only the calling user can write: the
// runtime directory ($XDG_RUNTIME_DIR) when it is the user's own folder
// with no rights for anyone else, else /tmp/qx-<uid>, made 0700 and checked
// the same way. In a folder others can write (such as /tmp itself) another
// user could make the file first, or a link in its place, and so hold or
// redirect the lock. The lock is released when the object is destroyed or
// the process ends; the file stays.
#include "qx/platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "qx/platform/utf8.h"

namespace qx {
namespace {

class FileLockMutex final : public NamedMutex {
 public:
  FileLockMutex(int fd, bool existed) : fd_(fd), existed_(existed) {}
  ~FileLockMutex() override { ::close(fd_); }
  bool AlreadyExisted() const override { return existed_; }

 private:
  int fd_;
  bool existed_;
};

// An open descriptor of `path` when it is a folder (not a link to one) of
// the calling user that no one else may enter or write; else -1.
int OwnPrivateFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') return -1;
  const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return -1;
  struct stat st {};
  if (::fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    ::close(dir);
    return -1;
  }
  return dir;
}

int MutexFolder() {
  // Not taken from the environment of a set-user-ID or otherwise privileged
  // process, whose caller must not choose where its files go.
  if (const char* runtime = ::secure_getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    const int dir = OwnPrivateFolder(runtime);
    if (dir >= 0) return dir;
  }
  const std::string own = "/tmp/qx-" + std::to_string(::geteuid());
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // Made by someone else first, or with other rights: not used.
  return OwnPrivateFolder(own);
}

}  // namespace

std::unique_ptr<NamedMutex> CreateNamedMutex(const std::u16string& name) {
  if (name.empty()) return nullptr;
  std::string file = "qx-mutex-";
  for (char c : Utf16ToUtf8(name)) {
    // Keep the name one path component.
    file += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  }
  const int dir = MutexFolder();
  if (dir < 0) return nullptr;
  const int fd = ::openat(dir, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  ::close(dir);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  // Every object opens its own file description, so a second lock in the
  // same process is refused as well, as a second copy would be.
  bool existed = false;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return nullptr;
    }
    existed = true;
    break;
  }
  return std::make_unique<FileLockMutex>(fd, existed);
}

}  // namespace qx
