#pragma once
// A binary file opened for reading, or created/opened for reading and
// writing. Every failure raises FileError; the destructor closes quietly.
//
// Only regular files are opened: a directory, pipe, device or socket is
// refused (FileError) without blocking. A created file is built in a
// temporary file beside its path and takes the path's place when it is
// closed; until then an older file at the path stays as it was. When a
// write to it has failed, the temporary file is dropped and the path is
// left untouched.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "errors.h"
#include "qx/platform/file_replace.h"

namespace qx::conv {

class CBinaryFile {
 public:
  enum class Mode { kRead, kCreateReadWrite, kReadWrite };

  CBinaryFile() = default;
  CBinaryFile(const std::string& path, Mode mode) { Open(path, mode); }
  // A created file whose writes all succeeded takes the path's place here
  // too (quietly: a failure leaves the path as it was), so what a failed
  // conversion wrote stays on disk as it did before; one whose write
  // failed is dropped.
  ~CBinaryFile();
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;

  void Open(const std::string& path, Mode mode);
  // Closes the file; a failure to flush or to put a created file in its
  // place raises FileError (the path then stays as it was).
  void Close();
  bool IsOpen() const { return file_ != nullptr || created_.Active(); }
  const std::string& Path() const { return path_; }

  void Write(const void* data, std::size_t size);
  // Reads up to `size` bytes; returns the count read (short at the end).
  std::size_t Read(void* data, std::size_t size);
  void Seek(std::int64_t position);
  void SeekToEnd();
  // Position and length are tracked here, so asking for them costs no
  // system call (writers ask after every record).
  std::int64_t Position() const { return position_; }
  std::int64_t Length() const { return length_; }

 private:
  void Require() const;
  // Writes the pending bytes of a created file.
  void Flush();

  std::FILE* file_ = nullptr;
  FileReplacement created_;
  std::vector<std::uint8_t> pending_;  // bytes not yet written, from pendingStart_
  std::int64_t pendingStart_ = 0;
  bool writeFailed_ = false;
  std::string path_;
  bool lastWasWrite_ = false;
  bool lastWasRead_ = false;
  std::int64_t position_ = 0;
  std::int64_t length_ = 0;
};

}  // namespace qx::conv
