// One FileReplacement for every system, over the primitives of
// file_system.h: the temporary file's name, the order of the steps and the
// clean-up after a failure are the same everywhere.
#include "qx/platform/file_replace.h"

#include <atomic>
#include <chrono>
#include <random>

#include "file_system.h"
#include "qx/platform/interrupt.h"

namespace qx {

namespace {

using filesys::NativePath;

// A name beside the target that no other writer picks: a dot, the target's
// name (so that a leftover is easy to recognise, cut to stay within the
// usual 255-unit limit) and a random part. The file is created only when
// the name is free, so a clash costs another try, never another's file.
NativePath TemporaryPath(const NativePath& target) {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device random;
    return (std::uint64_t{random()} << 32) ^ random() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  const std::uint64_t salt = seed ^ (counter.fetch_add(1) * UINT64_C(0x9E3779B97F4A7C15));
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".qxtmp-%08x", static_cast<unsigned>(salt ^ (salt >> 32)));
  const auto name = target.filename().native();
  NativePath file(".");
  file += name.substr(0, 160);
  file += suffix;
  return target.parent_path() / file;
}

}  // namespace

struct FileReplacement::Impl {
  filesys::Original original;
  NativePath temp;
  filesys::TempFile file;
  // Lets a hard exit (a second Ctrl+C) remove the temporary file. Marked
  // once the file is ours, so a name another writer holds is never marked.
  TemporaryMark mark;

  bool Begin(const NativePath& path) {
    if (path.empty() || !filesys::FindOriginal(path, original)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp = TemporaryPath(original.path);
      bool taken = false;
      if (file.Create(temp, original.exists, taken)) {
        mark = TemporaryMark(temp);
        return true;
      }
      if (!taken) break;
    }
    temp.clear();
    return false;
  }

  void Discard() {
    file.Close();
    if (!temp.empty()) {
      filesys::Remove(temp);
      temp.clear();
    }
    mark.Clear();
  }

  // The steps of a commit; the first failure ends it, and what is left of
  // the temporary file is removed.
  bool Commit(IClock& clock) {
    if (!file.IsOpen()) return false;
    if ((original.exists && !file.TakeOver(original)) || !file.Flush() || !file.Close()) return Fail();
    // Another program may hold the file open for a moment without sharing
    // delete (a reader of another make, a virus scanner): the replacement
    // is tried again until it goes through or kReplaceBusyWaitMs have
    // passed.
    const std::uint32_t start = clock.TickCount();
    for (;;) {
      bool handedOver = false;
      const bool replaced = filesys::Replace(temp, original, handedOver);
      if (handedOver) {
        temp.clear();
        mark.Clear();
      }
      if (replaced) return true;
      if (handedOver || !filesys::ReplaceWasBusy() ||
          static_cast<std::uint32_t>(clock.TickCount() - start) >= kReplaceBusyWaitMs) {
        return Fail();
      }
      clock.Sleep(kReplaceBusyPollMs);
    }
  }

  bool Fail() {
    Discard();
    return false;
  }
};

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() {
  if (impl_) impl_->Discard();
}

namespace {
bool BeginAt(std::unique_ptr<FileReplacement::Impl>& impl, const NativePath& path) {
  if (impl) impl->Discard();
  impl = std::make_unique<FileReplacement::Impl>();
  if (impl->Begin(path)) return true;
  impl.reset();
  return false;
}

template <typename Path>
bool ReplaceWhole(const Path& path, std::string_view bytes) {
  FileReplacement file;
  return file.Begin(path) && file.WriteAt(0, bytes.data(), bytes.size()) && file.Commit();
}
}  // namespace

bool FileReplacement::Begin(const std::string& path) { return BeginAt(impl_, filesys::FromAnsi(path)); }
bool FileReplacement::Begin(const std::u16string& path) { return BeginAt(impl_, filesys::FromUtf16(path)); }

bool FileReplacement::Active() const { return impl_ && impl_->file.IsOpen(); }

bool FileReplacement::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!Active()) return false;
  return size == 0 || impl_->file.WriteAt(offset, data, size);
}

bool FileReplacement::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  return Active() && impl_->file.ReadAt(offset, data, size, got);
}

bool FileReplacement::Commit() { return Commit(SystemClock()); }

bool FileReplacement::Commit(IClock& clock) {
  if (!impl_) return false;
  const bool ok = impl_->Commit(clock);
  impl_.reset();
  return ok;
}

void FileReplacement::Discard() {
  if (impl_) impl_->Discard();
  impl_.reset();
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  return ReplaceWhole(path, bytes);
}
bool ReplaceFileContents(const std::u16string& path, std::string_view bytes) {
  return ReplaceWhole(path, bytes);
}

PathKind QueryPathKind(const std::string& path) { return filesys::KindOf(filesys::FromAnsi(path)); }
PathKind QueryPathKind(const std::u16string& path) { return filesys::KindOf(filesys::FromUtf16(path)); }
bool SameFile(const std::string& a, const std::string& b) {
  return filesys::Same(filesys::FromAnsi(a), filesys::FromAnsi(b));
}
bool SameFile(const std::u16string& a, const std::u16string& b) {
  return filesys::Same(filesys::FromUtf16(a), filesys::FromUtf16(b));
}
std::FILE* OpenRegularFile(const std::string& path) { return filesys::OpenRegular(filesys::FromAnsi(path)); }
std::FILE* OpenRegularFile(const std::u16string& path) {
  return filesys::OpenRegular(filesys::FromUtf16(path));
}

}  // namespace qx
