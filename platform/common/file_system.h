#pragma once
// The few file operations that differ between systems, under the one
// FileReplacement and the path queries of qx/platform/file_replace.h.
// Private to the platform layer; each system implements it once.
//
// Paths are in the system's own form (std::filesystem::path: bytes on POSIX
// systems, UTF-16 on Windows); FromAnsi and FromUtf16 make them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "qx/platform/file_replace.h"

namespace qx::filesys {

using NativePath = std::filesystem::path;

// ANSI paths: the bytes as they are on POSIX, the ANSI code page on Windows.
NativePath FromAnsi(const std::string& path);
// UTF-16 paths (UTF-8 bytes on POSIX).
NativePath FromUtf16(const std::u16string& path);

PathKind KindOf(const NativePath& path);
bool Same(const NativePath& a, const NativePath& b);
std::FILE* OpenRegular(const NativePath& path);

// The file a replacement puts its new version in place of.
struct Original {
  NativePath path;  // where the new version goes (see FindOriginal)
  bool exists = false;
  // What the new file is given of the old one where the system keeps it on
  // the file itself (POSIX: mode bits, owner and group).
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// Finds what a replacement of `path` replaces. False when that is neither a
// regular file nor missing, or cannot be known.
bool FindOriginal(const NativePath& path, Original& original);

// An open temporary file (a descriptor or a handle), closed by the destructor.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  // Creates `path`, which must not exist yet (`taken` tells that it did),
  // for reading and writing. `ownerOnly`: no one else may open it until
  // TakeOver gives it its final rights.
  bool Create(const NativePath& path, bool ownerOnly, bool& taken);
  // All of `size` bytes at `offset`.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  // Up to `size` bytes at `offset` (fewer at the end of the file).
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got);
  // Gives the new file what the system keeps on the old one itself.
  bool TakeOver(const Original& original);
  // Puts the contents on the disk.
  bool Flush();
  bool Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

// Puts the closed file `temp` in the original's place in one step.
// `handedOver` says that `temp` is no longer the caller's to remove, also
// when the result is false: it is in place but the change may not survive a
// crash, or it is the only copy left of the contents.
bool Replace(const NativePath& temp, const Original& original, bool& handedOver);

// After Replace returned false: true when only another open of the file
// kept it from being replaced (Windows: a reader that does not share
// delete, a sharing or lock violation), so that a later try may succeed.
// Never on POSIX systems, where a rename does not wait for readers.
bool ReplaceWasBusy();

// Removes a file; the caller's error state (errno, last error) is kept.
void Remove(const NativePath& path);

}  // namespace qx::filesys
