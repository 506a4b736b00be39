// Named mutexes on the portable build: an exclusive, non-waiting lock on a
// file "qx-mutex-<name>" in the runtime directory. The lock is released when
// the object is destroyed or the process ends; the file stays.
#include "qx/platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

}  // namespace

std::unique_ptr<NamedMutex> CreateNamedMutex(const std::u16string& name) {
  if (name.empty()) return nullptr;
  std::string file;
  for (char c : Utf16ToUtf8(name)) {
    // Keep the name one path component.
    file += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime != nullptr && *runtime == '/' ? runtime : "/tmp";
  std::string path = dir + "/qx-mutex-" + file;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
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
