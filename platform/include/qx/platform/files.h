#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// Times are 64-bit counts of 100-ns intervals since 1601-01-01 (FILETIME).
std::optional<std::uint64_t> FileLastWriteTime(const std::string& path);
struct FileStamp {
  std::uint64_t size;
  std::uint64_t time;  // last-write time
};
// Size and last-write time of a regular file; empty when it does not exist.
std::optional<FileStamp> StatFile(const std::string& path);

// Converts a UTC file time to local file time as the system does.
std::uint64_t FileTimeToLocal(std::uint64_t utc);

// Reads a whole file; empty optional when it cannot be opened or read.
// `limit` bounds the size read (files above it fail).
std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path,
                                                        std::uint64_t limit = UINT64_C(1) << 32);

// A scratch file for reading and writing in the user's temporary folder
// (TMPDIR on Linux, the temporary path on Windows), without a name that
// could outlive the process: it is gone when closed or when the process
// ends, however it ends. Null when none can be made.
std::FILE* OpenScratchFile();

// The file name part of a path (after the last '\\' or '/').
std::string FileTitle(const std::string& path);

}  // namespace qx
