// File locks on the portable build: flock on the lock file beside the
// guarded file.
#include "qx/platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qx/platform/utf8.h"

namespace qx {
namespace {

class FlockLock final : public FileLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing the description drops the lock
  FlockLock(const FlockLock&) = delete;
  FlockLock& operator=(const FlockLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::u16string LockFilePath(const std::u16string& path) { return path + u".lock"; }

std::unique_ptr<FileLock> LockFileFor(const std::u16string& path, IClock& clock, std::uint32_t timeoutMs) {
  if (path.empty()) return nullptr;
  const std::string lockPath = Utf16ToUtf8(LockFilePath(path));
  // flock needs no write right: the lock file is opened for reading, so
  // that a user who may replace the guarded file (a member of the group of
  // a shared folder) can lock it although another user made the lock file.
  // O_NONBLOCK: a fifo placed where the lock file belongs does not block the
  // open; only a regular file is taken as the lock file.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int fd = ::open(lockPath.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    // Made here: readable by everyone whatever the umask (it holds nothing),
    // so that every user who may write the guarded file can take the lock.
    (void)::fchmod(fd, 0644);
  } else if (errno == EEXIST) {
    fd = ::open(lockPath.c_str(), kFlags);
  }
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const std::uint32_t start = clock.TickCount();
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<FlockLock>(fd);
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (clock.TickCount() - start >= timeoutMs) break;
    clock.Sleep(kFileLockPollMs);
  }
  ::close(fd);
  return nullptr;
}

}  // namespace qx
