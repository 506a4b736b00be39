#pragma once
// A binary file opened for reading, or created/opened for reading and
// writing. Every failure raises FileError; the destructor closes quietly.
#include <cstdint>
#include <cstdio>
#include <string>

#include "errors.h"

namespace qx::conv {

class CBinaryFile {
 public:
  enum class Mode { kRead, kCreateReadWrite, kReadWrite };

  CBinaryFile() = default;
  CBinaryFile(const std::string& path, Mode mode) { Open(path, mode); }
  ~CBinaryFile();
  CBinaryFile(const CBinaryFile&) = delete;
  CBinaryFile& operator=(const CBinaryFile&) = delete;

  void Open(const std::string& path, Mode mode);
  // Closes the file; a failure to flush raises FileError.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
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
  std::FILE* file_ = nullptr;
  std::string path_;
  bool lastWasWrite_ = false;
  bool lastWasRead_ = false;
  std::int64_t position_ = 0;
  std::int64_t length_ = 0;
};

}  // namespace qx::conv
