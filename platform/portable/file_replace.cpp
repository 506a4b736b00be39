// Replacement of files through a temporary file and rename(2), and opening
// of regular files without blocking, on POSIX systems.
//
// Only the plain system calls are used (open, write, fsync, rename, close),
// so that tests can make any one of them fail.
#include "qx/platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "utf8.h"

namespace qx {
namespace {

std::string Native(const std::u16string& path) { return host::Utf16ToUtf8(path); }

// "a/b.ini" gives "a", "b.ini" gives "." and "/b.ini" gives "/", so the result can always be
// opened as a folder.
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for the temporary file that no other writer picks: the target's
// name (so a leftover is easy to recognise), the process and a counter.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  // Atomic, so that threads replacing files at the same time draw different numbers.
  static std::atomic<unsigned> counter{0};
  const unsigned n = counter.fetch_add(1);
  const auto salt =
      static_cast<unsigned long>(std::time(nullptr)) ^ (static_cast<unsigned long>(n) * 2654435761UL);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".qxtmp-%ld-%lx", static_cast<long>(::getpid()), salt & 0xFFFFFFFFUL);
  // Keep the whole name within the usual 255-byte limit.
  std::string path = folder == "/" ? std::string() : folder;
  // For the root folder `path` is still empty here, which gives "/.name" and not "//.name". The
  // temporary file stands beside its target because rename cannot cross file systems.
  path.append("/.");
  // The dot, 160 bytes of the name and at most 63 bytes of suffix make 224.
  path.append(name, 0, 160);
  path.append(suffix);
  return path;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and repeats a
// call that a signal interrupted.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress without an error would loop forever; it is reported as a full disk so that errno
    // has a meaning.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SeekTo(int fd, std::uint64_t offset) {
  // A larger offset would turn negative in the signed off_t.
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

PathKind KindOf(const std::string& path) {
  if (path.empty()) return PathKind::kMissing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only these two errors show that nothing is there. Others, such as a folder without search
    // permission, leave it open, so the answer is kOther.
    return (errno == ENOENT || errno == ENOTDIR) ? PathKind::kMissing : PathKind::kOther;
  }
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

// Device and inode together identify a file, so links and different spellings of one path compare
// equal. A path that cannot be examined equals nothing.
bool Same(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::FILE* OpenRegular(const std::string& path) {
  if (path.empty()) return nullptr;
  // O_NONBLOCK: opening a pipe without a writer (or a device) must not wait.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Checked on the open descriptor, not the path, so the answer is about the very file that will
  // be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns the descriptor; only on failure must it be closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

// One replacement in progress. A non-empty `temp` names a file that Discard has to remove, and
// `fd` is -1 whenever no descriptor is held; the mode and owner fields count only when `existed`
// is true.
struct FileReplacement::Impl {
  std::string target;  // the file replaced (links resolved)
  std::string temp;
  int fd = -1;
  bool existed = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;

  bool Begin(const std::string& path) {
    if (path.empty()) return false;
    target = path;
    // A link is kept: the file it points to is replaced.
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
      }
      existed = true;
      // Keeps the permission bits together with set-user-ID, set-group-ID and sticky, without the
      // file type.
      mode = st.st_mode & 07777;
      uid = st.st_uid;
      gid = st.st_gid;
    } else if (errno != ENOENT) {
      return false;
    }
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = TemporaryName(folder, name);
      // O_EXCL guarantees a file made by this call. When a target exists, its replacement stays
      // private (0600) until Commit gives it the old mode; a new file gets 0666 less the umask.
      // Reading is allowed for ReadAt.
      fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, existed ? 0600 : 0666);
      if (fd >= 0) return true;
      // Only a name already taken is worth another try with a new name.
      if (errno != EEXIST) break;
    }
    // The last name tried is not a file of this object, so Discard must not find it and remove it.
    temp.clear();
    return false;
  }

  void Discard() {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
    if (!temp.empty()) {
      // Keeps the unlink from replacing the errno of the failure that led here.
      int saved = errno;
      ::unlink(temp.c_str());
      errno = saved;
      temp.clear();
    }
  }

  // The order matters: attributes and data are completed on the temporary file, and only then does
  // rename put it in the target's place in one step. Up to the rename a failure leaves the target
  // as it was.
  bool Commit() {
    if (fd < 0) return false;
    if (existed) {
      // The owner can only be kept by a privileged process; the mode always.
      if (::fchown(fd, uid, gid) != 0) { /* not privileged: the writer owns the new file */
      }
      // Comes after fchown, because a change of owner can clear the set-user-ID and set-group-ID
      // bits.
      if (::fchmod(fd, mode) != 0) return Fail();
    }
    // Without this, a crash after the rename could leave the target's name on a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0) return Fail();
    int f = fd;
    // Cleared before close, so that Discard does not close the same number a second time if close
    // fails.
    fd = -1;
    if (::close(f) != 0) return Fail();
    if (::rename(temp.c_str(), target.c_str()) != 0) return Fail();
    temp.clear();
    // Make the rename itself durable.
    int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced at this point; false now says only that the rename is not
    // known to be durable.
    if (dir < 0) return false;
    // Some file systems cannot sync a folder and answer with one of these errors, which is not
    // counted as a failure.
    bool ok = ::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(dir);
    return ok;
  }

  bool Fail() {
    Discard();
    return false;
  }
};

FileReplacement::FileReplacement() = default;
// A replacement that was never committed is dropped and its temporary file removed.
FileReplacement::~FileReplacement() {
  if (impl_) impl_->Discard();
}

bool FileReplacement::Begin(const std::string& path) {
  // Beginning again gives up an unfinished replacement first, so its temporary file does not stay
  // behind.
  if (impl_) impl_->Discard();
  impl_ = std::make_unique<Impl>();
  if (impl_->Begin(path)) return true;
  impl_.reset();
  return false;
}

bool FileReplacement::Begin(const std::u16string& path) { return Begin(Native(path)); }

bool FileReplacement::Active() const { return impl_ && impl_->fd >= 0; }

bool FileReplacement::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!Active()) return false;
  if (size == 0) return true;
  return SeekTo(impl_->fd, offset) && WriteAll(impl_->fd, static_cast<const unsigned char*>(data), size);
}

// Reads back from the temporary file, not from the target. Reaching its end is no failure: the
// call returns true with `got` smaller than `size`.
bool FileReplacement::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!Active()) return false;
  if (!SeekTo(impl_->fd, offset)) return false;
  auto* out = static_cast<unsigned char*>(data);
  while (got < size) {
    ssize_t n = ::read(impl_->fd, out + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit() {
  if (!impl_) return false;
  bool ok = impl_->Commit();
  // Released on success and failure alike, so a second Commit returns false and new writes need
  // another Begin.
  impl_.reset();
  return ok;
}

void FileReplacement::Discard() {
  if (impl_) impl_->Discard();
  impl_.reset();
}

PathKind QueryPathKind(const std::string& path) { return KindOf(path); }
PathKind QueryPathKind(const std::u16string& path) { return KindOf(Native(path)); }
bool SameFile(const std::string& a, const std::string& b) { return Same(a, b); }
bool SameFile(const std::u16string& a, const std::u16string& b) { return Same(Native(a), Native(b)); }
std::FILE* OpenRegularFile(const std::string& path) { return OpenRegular(path); }
std::FILE* OpenRegularFile(const std::u16string& path) { return OpenRegular(Native(path)); }

}  // namespace qx
