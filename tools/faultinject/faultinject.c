/* Test-only fault injection, preloaded into the programs under test
 * (LD_PRELOAD). It counts the calls of open, openat, write, fsync, rename
 * and close (and their variants) made on files inside one folder and makes
 * one of them fail, as a full disk or a failing device would.
 *
 *   QX_FAULT_DIR    the folder whose files count (required; others pass)
 *   QX_FAULT_N      the 1-based number of the call that fails; 0 or unset:
 *                   none fails, the calls are only counted
 *   QX_FAULT_ERRNO  ENOSPC (default) or EIO
 *   QX_FAULT_COUNT  a file that receives the number of counted calls and
 *                   the name of the failed call when the program exits
 *
 * A failing close still releases the descriptor, as close does on Linux
 * when it reports a delayed write error; every other failing call does
 * nothing. Built with _GNU_SOURCE (for RTLD_NEXT). */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define MAX_FDS 4096

static char g_dir[PATH_MAX];
static size_t g_dirLen;
static long g_failAt;
static int g_errno = ENOSPC;
static const char* g_countFile;
static atomic_long g_count;
static const char* g_failed = "";
static atomic_bool g_tracked[MAX_FDS];
static int g_ready;

static void Setup(void) {
  if (g_ready) return;
  g_ready = 1;
  const char* dir = getenv("QX_FAULT_DIR");
  if (dir != NULL && *dir != '\0' && realpath(dir, g_dir) != NULL) g_dirLen = strlen(g_dir);
  const char* n = getenv("QX_FAULT_N");
  if (n != NULL) {
    char* end = NULL;
    long at = strtol(n, &end, 10);
    g_failAt = end != n && *end == '\0' && at > 0 ? at : 0;
  }
  const char* e = getenv("QX_FAULT_ERRNO");
  if (e != NULL && strcmp(e, "EIO") == 0) g_errno = EIO;
  g_countFile = getenv("QX_FAULT_COUNT");
}

/* True when `path` (relative to the folder of `dirfd`) lies inside the folder. */
static int Inside(int dirfd, const char* path) {
  Setup();
  if (g_dirLen == 0 || path == NULL) return 0;
  char full[PATH_MAX * 2];
  if (path[0] == '/') {
    snprintf(full, sizeof full, "%s", path);
  } else if (dirfd == AT_FDCWD) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == NULL) return 0;
    snprintf(full, sizeof full, "%s/%s", cwd, path);
  } else {
    return dirfd >= 0 && dirfd < MAX_FDS && atomic_load(&g_tracked[dirfd]);
  }
  /* The folder itself, or anything below it; "a/./b" and "a//b" are not
   * produced by the programs under test. */
  if (strncmp(full, g_dir, g_dirLen) != 0) return 0;
  return full[g_dirLen] == '\0' || full[g_dirLen] == '/';
}

static int TrackedFd(int fd) { return fd >= 0 && fd < MAX_FDS && atomic_load(&g_tracked[fd]); }

/* Counts one call; true when this one must fail. */
static int Fault(const char* name) {
  long n = atomic_fetch_add(&g_count, 1) + 1;
  if (g_failAt > 0 && n == g_failAt) {
    g_failed = name;
    return 1;
  }
  return 0;
}

static void Track(int fd, int inside) {
  if (fd >= 0 && fd < MAX_FDS) atomic_store(&g_tracked[fd], inside ? 1 : 0);
}

/* `args` is the parenthesized parameter list of the function type, which
 * cannot take another pair of parentheses. */
#define REAL(type, name, args)                                             \
  static type(*real_##name) args; /* NOLINT(bugprone-macro-parentheses) */ \
  if (real_##name == NULL)                                                 \
  real_##name = (type(*) args)dlsym(RTLD_NEXT, #name) /* NOLINT(bugprone-macro-parentheses) */

static int OpenCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode,
                      int (*call)(int, const char*, int, mode_t)) {
  int inside = Inside(dirfd, path);
  if (inside && Fault(name)) {
    errno = g_errno;
    return -1;
  }
  int fd = call(dirfd, path, flags, mode);
  Track(fd, inside);
  return fd;
}

static int CallOpen(int dirfd, const char* path, int flags, mode_t mode) {
  (void)dirfd;
  REAL(int, open, (const char*, int, ...));
  return real_open(path, flags, mode);
}
static int CallOpen64(int dirfd, const char* path, int flags, mode_t mode) {
  (void)dirfd;
  REAL(int, open64, (const char*, int, ...));
  return real_open64(path, flags, mode);
}
static int CallOpenat(int dirfd, const char* path, int flags, mode_t mode) {
  REAL(int, openat, (int, const char*, int, ...));
  return real_openat(dirfd, path, flags, mode);
}
static int CallOpenat64(int dirfd, const char* path, int flags, mode_t mode) {
  REAL(int, openat64, (int, const char*, int, ...));
  return real_openat64(dirfd, path, flags, mode);
}

static mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("open", AT_FDCWD, path, flags, mode, CallOpen);
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("open", AT_FDCWD, path, flags, mode, CallOpen64);
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("openat", dirfd, path, flags, mode, CallOpenat);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("openat", dirfd, path, flags, mode, CallOpenat64);
}

ssize_t write(int fd, const void* data, size_t size) {
  REAL(ssize_t, write, (int, const void*, size_t));
  if (TrackedFd(fd) && Fault("write")) {
    errno = g_errno;
    return -1;
  }
  return real_write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  REAL(ssize_t, pwrite, (int, const void*, size_t, off_t));
  if (TrackedFd(fd) && Fault("pwrite")) {
    errno = g_errno;
    return -1;
  }
  return real_pwrite(fd, data, size, offset);
}

int fsync(int fd) {
  REAL(int, fsync, (int));
  if (TrackedFd(fd) && Fault("fsync")) {
    errno = g_errno;
    return -1;
  }
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(int, fdatasync, (int));
  if (TrackedFd(fd) && Fault("fdatasync")) {
    errno = g_errno;
    return -1;
  }
  return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
  REAL(int, rename, (const char*, const char*));
  if ((Inside(AT_FDCWD, from) || Inside(AT_FDCWD, to)) && Fault("rename")) {
    errno = g_errno;
    return -1;
  }
  return real_rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  REAL(int, renameat, (int, const char*, int, const char*));
  if ((Inside(fromfd, from) || Inside(tofd, to)) && Fault("renameat")) {
    errno = g_errno;
    return -1;
  }
  return real_renameat(fromfd, from, tofd, to);
}

int close(int fd) {
  REAL(int, close, (int));
  int tracked = TrackedFd(fd);
  Track(fd, 0);
  if (tracked && Fault("close")) {
    real_close(fd);
    errno = g_errno;
    return -1;
  }
  return real_close(fd);
}

__attribute__((constructor)) static void Init(void) { Setup(); }

__attribute__((destructor)) static void Report(void) {
  if (g_countFile == NULL) return;
  FILE* f = fopen(g_countFile, "w");
  if (f == NULL) return;
  fprintf(f, "%ld %s\n", atomic_load(&g_count), g_failed[0] != '\0' ? g_failed : "-");
  (void)fclose(f); /* faults.sh fails on a missing or short count */
}
