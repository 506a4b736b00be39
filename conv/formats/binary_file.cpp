#include "binary_file.h"

#include <limits>

namespace qx::conv {

CBinaryFile::~CBinaryFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void CBinaryFile::Open(const std::string& path, Mode mode) {
  if (file_ != nullptr) Close();
  const char* how = mode == Mode::kRead ? "rb" : mode == Mode::kCreateReadWrite ? "w+b" : "r+b";
  file_ = std::fopen(path.c_str(), how);
  if (file_ == nullptr) throw FileError("cannot open " + path);
  path_ = path;
  lastWasRead_ = lastWasWrite_ = false;
  position_ = length_ = 0;
  if (mode != Mode::kCreateReadWrite) {
    if (std::fseek(file_, 0, SEEK_END) != 0) throw FileError("cannot seek in " + path);
    long end = std::ftell(file_);
    if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) throw FileError("cannot seek in " + path);
    length_ = end;
  }
}

void CBinaryFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) throw FileError("cannot close " + path_);
}

void CBinaryFile::Require() const {
  if (file_ == nullptr) throw FileError("file not open");
}

void CBinaryFile::Write(const void* data, std::size_t size) {
  Require();
  if (lastWasRead_) {
    // Switching from reading to writing needs a positioning call.
    std::fseek(file_, 0, SEEK_CUR);
    lastWasRead_ = false;
  }
  lastWasWrite_ = true;
  if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw FileError("cannot write " + path_);
  position_ += static_cast<std::int64_t>(size);
  if (position_ > length_) length_ = position_;
}

std::size_t CBinaryFile::Read(void* data, std::size_t size) {
  Require();
  if (lastWasWrite_) {
    if (std::fflush(file_) != 0) throw FileError("cannot write " + path_);
    lastWasWrite_ = false;
  }
  lastWasRead_ = true;
  std::size_t got = size == 0 ? 0 : std::fread(data, 1, size, file_);
  if (got < size && std::ferror(file_) != 0) throw FileError("cannot read " + path_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

void CBinaryFile::Seek(std::int64_t position) {
  Require();
  if (position < 0 || position > std::numeric_limits<long>::max() ||
      std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
    throw FileError("cannot seek in " + path_);
  }
  lastWasRead_ = lastWasWrite_ = false;
  position_ = position;
}

void CBinaryFile::SeekToEnd() { Seek(length_); }

}  // namespace qx::conv
