/*
 * Reads and writes binary files in one of two ways: through a stdio stream for a file that exists,
 * or through a FileReplacement for a created one, whose small writes gather in memory first. Both
 * ways share the tracked position and length. Open has to come first, since the data calls throw
 * while nothing is open. For a created file, Flush passes the gathered bytes on; a failed write is
 * remembered, makes later writes throw and has Close discard the replacement.
 */
#include "binary_file.h"

#include <limits>

namespace qx::conv {
namespace {
// Small records are gathered into blocks of this size before they are written.
constexpr std::size_t kWriteBlock = 1 << 16;
}  // namespace

CBinaryFile::~CBinaryFile() {
  // Close() reports the failures that matter; here the file closes quietly.
  if (file_ != nullptr) (void)std::fclose(file_);
  if (created_.Active() && !writeFailed_) {
    // Flush can throw, and an exception that leaves a destructor ends the program, so it is caught
    // here.
    try {
      Flush();
      created_.Commit();
    } catch (const FileError&) {
    }
  }
}

void CBinaryFile::Open(const std::string& path, Mode mode) {
  if (IsOpen()) Close();
  path_ = path;
  lastWasRead_ = lastWasWrite_ = false;
  position_ = length_ = 0;
  pending_.clear();
  pendingStart_ = 0;
  writeFailed_ = false;
  if (mode == Mode::kCreateReadWrite) {
    if (!created_.Begin(path)) throw FileError("cannot create " + path);
    return;
  }
  if (mode == Mode::kRead) {
    file_ = OpenRegularFile(path);
  } else if (QueryPathKind(path) == PathKind::kRegular) {
    // This mode neither creates nor empties the file; a path that is missing or not a regular file
    // leaves file_ null and ends in the throw below.
    file_ = std::fopen(path.c_str(), "r+b");
  }
  if (file_ == nullptr) throw FileError("cannot open " + path);
  if (std::fseek(file_, 0, SEEK_END) != 0) throw FileError("cannot seek in " + path);
  long end = std::ftell(file_);
  if (end < 0 || std::fseek(file_, 0, SEEK_SET) != 0) throw FileError("cannot seek in " + path);
  length_ = end;
}

void CBinaryFile::Flush() {
  if (pending_.empty()) return;
  const bool ok = !writeFailed_ && created_.WriteAt(static_cast<std::uint64_t>(pendingStart_),
                                                    pending_.data(), pending_.size());
  // Cleared on failure too, so the same bytes are not tried again by a later call.
  pending_.clear();
  if (!ok) {
    writeFailed_ = true;
    throw FileError("cannot write " + path_);
  }
}

void CBinaryFile::Close() {
  if (created_.Active()) {
    if (writeFailed_) {
      created_.Discard();
      throw FileError("cannot write " + path_);
    }
    try {
      Flush();
    } catch (const FileError&) {
      created_.Discard();
      throw;
    }
    if (!created_.Commit()) throw FileError("cannot write " + path_);
    return;
  }
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  // Forgotten before the result is known: fclose gives up the stream even when it fails, and the
  // destructor must not close it a second time.
  file_ = nullptr;
  if (std::fclose(f) != 0) throw FileError("cannot close " + path_);
}

void CBinaryFile::Require() const {
  if (!IsOpen()) throw FileError("file not open");
}

void CBinaryFile::Write(const void* data, std::size_t size) {
  Require();
  if (created_.Active()) {
    if (writeFailed_) throw FileError("cannot write " + path_);
    // The pending bytes form one unbroken run. With 100 bytes pending from offset 0, a write at
    // 100 extends the run, while a write at 16 first sends it out, so the newer bytes land on top
    // of the older ones.
    if (!pending_.empty() && position_ != pendingStart_ + static_cast<std::int64_t>(pending_.size())) Flush();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (pending_.empty() && size >= kWriteBlock) {
      // A whole block or more goes out as it is, without a copy.
      if (!created_.WriteAt(static_cast<std::uint64_t>(position_), bytes, size)) {
        writeFailed_ = true;
        throw FileError("cannot write " + path_);
      }
    } else {
      if (pending_.empty()) pendingStart_ = position_;
      pending_.insert(pending_.end(), bytes, bytes + size);
      if (pending_.size() >= kWriteBlock) Flush();
    }
  } else {
    if (lastWasRead_) {
      // Switching from reading to writing needs a positioning call.
      if (std::fseek(file_, 0, SEEK_CUR) != 0) throw FileError("cannot seek in " + path_);
      lastWasRead_ = false;
    }
    lastWasWrite_ = true;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) throw FileError("cannot write " + path_);
  }
  position_ += static_cast<std::int64_t>(size);
  if (position_ > length_) length_ = position_;
}

std::size_t CBinaryFile::Read(void* data, std::size_t size) {
  Require();
  std::size_t got = 0;
  if (created_.Active()) {
    // Bytes still pending must reach the replacement first, or the read would miss them.
    Flush();
    if (size != 0 && !created_.ReadAt(static_cast<std::uint64_t>(position_), data, size, got))
      throw FileError("cannot read " + path_);
  } else {
    if (lastWasWrite_) {
      // C requires a flush or a positioning call between writing to an update stream and reading
      // from it.
      if (std::fflush(file_) != 0) throw FileError("cannot write " + path_);
      lastWasWrite_ = false;
    }
    lastWasRead_ = true;
    got = size == 0 ? 0 : std::fread(data, 1, size, file_);
    // A short count alone means the end of the file; only the stream's error flag makes it a
    // failure.
    if (got < size && std::ferror(file_) != 0) throw FileError("cannot read " + path_);
  }
  position_ += static_cast<std::int64_t>(got);
  return got;
}

void CBinaryFile::Seek(std::int64_t position) {
  Require();
  // fseek takes a long, which has 32 bits on Windows; the same limit holds for created files.
  if (position < 0 || position > std::numeric_limits<long>::max()) throw FileError("cannot seek in " + path_);
  if (file_ != nullptr) {
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
      throw FileError("cannot seek in " + path_);
    // The fseek above already serves as the positioning call between reads and writes.
    lastWasRead_ = lastWasWrite_ = false;
  }
  position_ = position;
}

void CBinaryFile::SeekToEnd() { Seek(length_); }

}  // namespace qx::conv
