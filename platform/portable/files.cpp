#include "qx/platform/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "qx/platform/file_replace.h"

namespace qx {
namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDelta = 11644473600ULL;
}  // namespace

std::optional<std::uint64_t> FileLastWriteTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::int64_t secs = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  std::int64_t ticks =
      (secs + static_cast<std::int64_t>(kEpochDelta)) * 10000000LL + st.st_mtim.tv_nsec / 100;
  if (ticks < 0) ticks = 0;
  return static_cast<std::uint64_t>(ticks);
}

std::uint64_t FileTimeToLocal(std::uint64_t utc) {
  // The offset of local time from UTC at the given instant, from the C
  // library's time zone rules (TZ).
  std::int64_t secs = static_cast<std::int64_t>(utc / 10000000ULL) - static_cast<std::int64_t>(kEpochDelta);
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return utc;
  std::int64_t offset = local.tm_gmtoff;
  std::int64_t result = static_cast<std::int64_t>(utc) + offset * 10000000LL;
  return result < 0 ? 0 : static_cast<std::uint64_t>(result);
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path, std::uint64_t limit) {
  // Regular files only, opened without blocking on pipes and devices.
  std::FILE* f = OpenRegularFile(path);
  if (f == nullptr) return std::nullopt;
  struct stat st {};
  if (::fstat(fileno(f), &st) != 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
    (void)std::fclose(f);  // read only: nothing to lose
    return std::nullopt;
  }
  // Read to the end: files of the kernel's file systems (/proc) report a
  // size of 0, and a file may grow while it is read.
  std::vector<unsigned char> data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  unsigned char block[65536];
  bool bad = false;
  for (;;) {
    std::size_t got = std::fread(block, 1, sizeof block, f);
    if (data.size() + got > limit) {
      bad = true;
      break;
    }
    data.insert(data.end(), block, block + got);
    if (got < sizeof block) {
      bad = std::ferror(f) != 0;
      break;
    }
  }
  (void)std::fclose(f);
  if (bad) return std::nullopt;
  return data;
}

}  // namespace qx

namespace qx {

std::optional<FileStamp> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto time = FileLastWriteTime(path);
  return FileStamp{static_cast<std::uint64_t>(st.st_size), time.value_or(0)};
}

}  // namespace qx

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace qx {

std::FILE* OpenScratchFile() {
  // temp_directory_path honours TMPDIR (read only when the process is not
  // running with raised rights) and falls back to /tmp.
  std::error_code ec;
  const std::string dir = std::filesystem::temp_directory_path(ec).string();
  if (ec) return nullptr;
  int fd = -1;
#ifdef O_TMPFILE
  // An unnamed file in the folder: nothing to remove, even after a kill.
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0) {
    // File systems without unnamed files: a private name, removed at once.
    std::string pattern = dir + "/.qx-scratch-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    static_cast<void>(::unlink(pattern.c_str()));
  }
  std::FILE* f = ::fdopen(fd, "w+b");
  if (f == nullptr) static_cast<void>(::close(fd));
  return f;
}

}  // namespace qx
