// File primitives on POSIX systems: descriptors, rename(2) and fsync(2).
//
// Only the plain system calls are used (open, write, fsync, rename, close),
// so that tests can make any one of them fail.
#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "qx/platform/utf8.h"

namespace qx::filesys {

namespace {

// How many links in a row are followed before the path counts as a loop.
constexpr int kMaxLinks = 40;

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

bool SeekTo(int fd, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

// The text of the link at `path`, or false.
bool ReadLink(const NativePath& path, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer, 0, static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The rights a file gets from a folder shared by a group: in a folder with
// the set-group-ID bit and write for its group (the settings tool's folder
// of an installed system is one, group lpadmin), files are made readable
// and writable by that group whatever the writer's umask, so that every
// member can read and replace what another member wrote.
mode_t SharedFolderBits(const NativePath& file) {
  const NativePath folder = file.has_parent_path() ? file.parent_path() : NativePath(".");
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IWGRP) != 0 ? (S_IRGRP | S_IWGRP) : 0;
}

}  // namespace

NativePath FromAnsi(const std::string& path) { return NativePath(path); }
NativePath FromUtf16(const std::u16string& path) { return NativePath(Utf16ToUtf8(path)); }

PathKind KindOf(const NativePath& path) {
  if (path.empty()) return PathKind::kMissing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? PathKind::kMissing : PathKind::kOther;
  }
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

bool Same(const NativePath& a, const NativePath& b) {
  struct stat sa {
  }, sb{};
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::FILE* OpenRegular(const NativePath& path) {
  if (path.empty()) return nullptr;
  // O_NONBLOCK: opening a pipe without a writer (or a device) must not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) ::close(fd);
  return f;
}

// A symbolic link stays a link: the file at the end of the chain of links is
// replaced, or created when the last link dangles.
bool FindOriginal(const NativePath& path, Original& original) {
  NativePath at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      original.path = at;
      original.exists = false;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      std::string text;
      if (links == kMaxLinks) {
        errno = ELOOP;
        return false;
      }
      if (!ReadLink(at, text)) return false;
      const NativePath next(text);
      at = next.is_absolute() ? next : at.parent_path() / next;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    original.path = at;
    original.exists = true;
    original.mode = st.st_mode & 07777;
    original.owner = st.st_uid;
    original.group = st.st_gid;
    return true;
  }
}

TempFile::~TempFile() { Close(); }

bool TempFile::Create(const NativePath& path, bool ownerOnly, bool& taken) {
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, ownerOnly ? 0600 : 0666);
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  handle_ = fd;
  // A new file (no original to take rights from): a shared folder's group
  // rights on top of what the umask left.
  if (const mode_t shared = ownerOnly ? 0 : SharedFolderBits(path); shared != 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & shared) != shared) {
      (void)::fchmod(fd, (st.st_mode & 07777) | shared);
    }
  }
  return true;
}

bool TempFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!IsOpen() || !SeekTo(Fd(handle_), offset)) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(Fd(handle_), p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TempFile::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!IsOpen() || !SeekTo(Fd(handle_), offset)) return false;
  auto* out = static_cast<unsigned char*>(data);
  while (got < size) {
    const ssize_t n = ::read(Fd(handle_), out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The owner can only be given back by a privileged process; the group also
// by an owner who belongs to it; the mode bits always. The set-user-ID,
// set-group-ID and sticky bits are kept only together with the owner: on a
// file that now belongs to the writer they would hand the writer's
// identity to whoever runs it. In a shared folder (SharedFolderBits) the
// group keeps read and write.
bool TempFile::TakeOver(const Original& original) {
  const int fd = Fd(handle_);
  const bool ownerKept = ::fchown(fd, original.owner, original.group) == 0;
  if (!ownerKept) (void)::fchown(fd, static_cast<uid_t>(-1), original.group);
  const mode_t mode =
      (static_cast<mode_t>(original.mode) & (ownerKept ? 07777 : 0777)) | SharedFolderBits(original.path);
  return ::fchmod(fd, mode) == 0;
}

bool TempFile::Flush() { return IsOpen() && ::fsync(Fd(handle_)) == 0; }

bool TempFile::Close() {
  if (!IsOpen()) return true;
  const int fd = Fd(handle_);
  handle_ = kClosed;
  return ::close(fd) == 0;
}

bool Replace(const NativePath& temp, const Original& original, bool& handedOver) {
  handedOver = ::rename(temp.c_str(), original.path.c_str()) == 0;
  if (!handedOver) return false;
  // Make the rename itself durable: flush the folder that holds both names.
  const NativePath folder = original.path.has_parent_path() ? original.path.parent_path() : NativePath(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool ok = ::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP;
  ::close(dir);
  return ok;
}

bool ReplaceWasBusy() { return false; }

void Remove(const NativePath& path) {
  const int saved = errno;
  ::unlink(path.c_str());
  errno = saved;
}

}  // namespace qx::filesys
