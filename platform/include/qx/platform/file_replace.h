#pragma once
// Files written on behalf of a user are never changed in place: the new
// contents go to a temporary file in the same folder, which is flushed to
// disk and then put in the old file's place in one step. A failure at any
// step leaves the old file as it was (or no file, when there was none) and
// no temporary file behind.
//
// Documents are regular files only: a path naming a directory, a pipe, a
// device or a socket is refused before anything is read or written, and no
// call blocks on such a path.
//
// What a replacement keeps of the old file:
// - POSIX systems: a symbolic link stays a link; the file at the end of the
//   chain of links is replaced, or created when the last link dangles. The
//   mode bits are kept; the owner and group only where the process may set
//   them (a privileged one), and the set-user-ID, set-group-ID and sticky
//   bits only together with the owner. The new file is a new inode: another
//   hard link to the old file keeps the old contents, and access-control
//   lists and extended attributes are not carried over (the folder's default
//   ACL applies). The rename is made durable by flushing the folder.
// - Windows: the path is replaced as named, through ReplaceFileW, which
//   keeps the old file's attributes, security descriptor and streams (where
//   the file system can merge them). When it cannot, the commit fails and
//   the old file stays; only a file that does not exist is put in place by
//   a move, written through to the disk. The contents are flushed before the
//   replacement; the replacement itself is as durable as the file system
//   makes a rename.
//
// Paths come in two forms: `std::string` in the system's ANSI code page
// (bytes as they are on other systems) and `std::u16string` (UTF-16; UTF-8
// on other systems).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "qx/platform/clock.h"

namespace qx {

// What a path names, without opening it.
enum class PathKind {
  kMissing,  // nothing (or a dangling link)
  kRegular,  // a regular file (or a link to one)
  kOther,    // a directory, pipe, device, socket, or anything else
};
PathKind QueryPathKind(const std::string& path);
PathKind QueryPathKind(const std::u16string& path);

// True when both paths name the same existing file (same device and file
// number), whatever their spelling.
bool SameFile(const std::string& a, const std::string& b);
bool SameFile(const std::u16string& a, const std::u16string& b);

// Opens an existing regular file for reading ("rb") without blocking on
// pipes or devices. Null when the path names no regular file or it cannot
// be opened.
std::FILE* OpenRegularFile(const std::string& path);
std::FILE* OpenRegularFile(const std::u16string& path);

inline constexpr std::uint32_t kReplaceBusyWaitMs = 2000;
inline constexpr std::uint32_t kReplaceBusyPollMs = 20;

// The new version of one file. Begin creates the temporary file beside the
// target; WriteAt/ReadAt work on it; Commit puts it in the target's place.
// Whatever has not been committed is removed by Discard or the destructor.
class FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False when the target exists and is not a regular file, or no file can
  // be created in its folder.
  bool Begin(const std::string& path);
  bool Begin(const std::u16string& path);
  bool Active() const;

  // Writes all of `size` bytes at `offset`; false on any failure.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Reads up to `size` bytes at `offset` into `got`; false on a failure.
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got);

  // Gives the temporary file what it keeps of the old one (see above),
  // flushes it to disk and puts it in the target's place. False when any
  // step fails; the temporary file is then gone and the target untouched
  // (two exceptions, both reported as failure: on POSIX systems flushing the
  // folder fails after the rename, and the new file is in place but may not
  // survive a crash; on Windows the system removed the old file but could
  // not put the new one in place, which is then left beside it, the only
  // copy of the contents).
  //
  // While the system refuses the replacement only because another open of
  // the file does not allow it (Windows: a reader that does not share
  // delete), it is tried again every kReplaceBusyPollMs on `clock`, for at
  // most kReplaceBusyWaitMs; Commit() uses the system clock.
  bool Commit();
  bool Commit(IClock& clock);
  // Removes the temporary file; the target stays as it was.
  void Discard();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Replaces the whole file with `bytes` through a FileReplacement.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes);

}  // namespace qx
