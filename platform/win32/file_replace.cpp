// Replacement of files through a temporary file beside them and the
// system's replace and move functions, and opening of regular files, on
// Windows. ANSI paths are in the system's ANSI code page.
#include "qx/platform/file_replace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdio>

namespace qx {
namespace {

// Converts in two calls, the first for the length and the second for the text. The length is
// passed explicitly, so no terminator is counted. A failed conversion gives an empty string, which
// the functions below treat like an empty path.
std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::wstring Wide(const std::u16string& path) { return std::wstring(path.begin(), path.end()); }

std::wstring::size_type LastSeparator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

// Opens an existing object without asking for data access, to learn what it is.
HANDLE OpenForQuery(const std::wstring& path) {
  // The backup flag is what lets CreateFileW open a folder. Full sharing keeps the query from
  // getting in the way of others using the file.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsRegular(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

PathKind KindOf(const std::wstring& path) {
  if (path.empty()) return PathKind::kMissing;
  HANDLE h = OpenForQuery(path);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // Only a definite "not there" counts as missing. Any other error, such as denied access, gives
    // kOther, and Begin then refuses the path instead of taking it for a new file.
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? PathKind::kMissing : PathKind::kOther;
  }
  bool regular = IsRegular(h);
  CloseHandle(h);
  return regular ? PathKind::kRegular : PathKind::kOther;
}

// Compares volume serial number and file index, not text, so two spellings or two hard links of
// one file match. Both handles stay open during the comparison, as an index is only dependable
// while its file is open. A path that cannot be opened matches nothing, not even itself.
bool Same(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  HANDLE ha = OpenForQuery(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  HANDLE hb = OpenForQuery(b);
  bool same = false;
  if (hb != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
    CloseHandle(hb);
  }
  CloseHandle(ha);
  return same;
}

std::FILE* OpenRegular(const std::wstring& path) {
  if (path.empty()) return nullptr;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Checked on the open handle, so the answer is about the very object that will be read.
  if (!IsRegular(h)) {
    CloseHandle(h);
    return nullptr;
  }
  // From here the descriptor owns the handle, and later the stream owns the descriptor. Each
  // failure therefore closes just the outermost owner: CloseHandle before this succeeds, _close
  // after.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) _close(fd);
  return f;
}

}  // namespace

// State of one replacement. An open handle means it can be written or committed. A non-empty temp
// means there is a temporary file that Discard has to delete.
struct FileReplacement::Impl {
  std::wstring target;
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Whether the target was a regular file at Begin. Commit chooses its system call by this.
  bool existed = false;

  bool Begin(const std::wstring& path) {
    if (path.empty()) return false;
    target = path;
    PathKind kind = KindOf(path);
    if (kind == PathKind::kOther) return false;
    existed = kind == PathKind::kRegular;
    auto sep = LastSeparator(target);
    // The separator stays with the folder: "C:\data\out.txt" splits into "C:\data\" and "out.txt".
    // The temporary file goes into the same folder and so onto the same volume, where putting it
    // in place is a rename and not a copy.
    const std::wstring folder = sep == std::wstring::npos ? L"" : target.substr(0, sep + 1);
    const std::wstring name = sep == std::wstring::npos ? target : target.substr(sep + 1);
    // Shared by all replacements in the process. The multiplier is odd, so different counter
    // values give different products in 32 bits, and two calls within one tick still get different
    // names.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      wchar_t suffix[64];
      _snwprintf(suffix, 64, L".qxtmp-%lu-%x", GetCurrentProcessId(),
                 (GetTickCount() ^ (counter.fetch_add(1) * 2654435761u)));
      // The cut keeps the name within the usual 255 characters for one path component: a dot, at
      // most 160 of the name and at most 26 of suffix make 187.
      temp = folder + L"." + name.substr(0, 160) + suffix;
      // CREATE_NEW fails on an existing name, so another file is not overwritten. Read access is
      // for ReadAt.
      handle = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return true;
      // Only a name already taken is worth another attempt. A missing folder or denied access
      // would fail the same way each time.
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // The last name tried was not created here, so it is forgotten before Discard could delete
    // someone else's file.
    temp.clear();
    return false;
  }

  // Can be called repeatedly. The handle is closed first, because it was opened without sharing
  // and the delete would fail while it is open.
  void Discard() {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
    if (!temp.empty()) {
      DeleteFileW(temp.c_str());
      temp.clear();
    }
  }

  bool Commit() {
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The data goes to disk before the rename, so that the target's name does not end up on
    // content still waiting to be written.
    bool flushed = FlushFileBuffers(handle) != FALSE;
    HANDLE h = handle;
    // Cleared before closing, so that Discard, reached through Fail, does not close the handle
    // twice.
    handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h) || !flushed) return Fail();
    bool moved = false;
    if (existed) {
      // Keeps the replaced file's attributes and security.
      moved = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr) != FALSE;
    }
    if (!moved) {
      // ReplaceFileW needs an existing target, so a new file is put in place by a move. The flags
      // let it overwrite a file that appeared since Begin and make it wait until the move is on
      // disk.
      moved = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
              FALSE;
    }
    if (!moved) return Fail();
    // The temporary name no longer exists after the move, so a later Discard must not act on it.
    temp.clear();
    return true;
  }

  bool Fail() {
    Discard();
    return false;
  }
};

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() {
  // A replacement destroyed without Commit leaves the target as it was and removes the temporary
  // file.
  if (impl_) impl_->Discard();
}

namespace {
// A second Begin abandons the replacement in progress. On failure impl ends up null, so Active is
// false and writes are refused.
bool BeginWide(std::unique_ptr<FileReplacement::Impl>& impl, const std::wstring& path) {
  if (impl) impl->Discard();
  impl = std::make_unique<FileReplacement::Impl>();
  if (impl->Begin(path)) return true;
  impl.reset();
  return false;
}

// Puts the file pointer at `offset`; false past what the system can address.
bool SeekTo(HANDLE handle, std::uint64_t offset) {
  // The system's offset is signed, and a larger value would turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}
}  // namespace

bool FileReplacement::Begin(const std::string& path) { return BeginWide(impl_, Wide(path)); }
bool FileReplacement::Begin(const std::u16string& path) { return BeginWide(impl_, Wide(path)); }

bool FileReplacement::Active() const { return impl_ && impl_->handle != INVALID_HANDLE_VALUE; }

// The offset counts from the start of the temporary file. False may leave part of the data
// written, and the replacement stays active until the caller commits or discards it.
bool FileReplacement::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!Active() || !SeekTo(impl_->handle, offset)) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // WriteFile takes a 32-bit count, so large buffers go in pieces of at most 1 GiB: 2.5 GiB
    // takes three calls.
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    // A successful call that wrote nothing counts as failure, as the loop would otherwise not end.
    if (!WriteFile(impl_->handle, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    size -= written;
  }
  return true;
}

// Reaching the end of the file is not an error: reading 8 bytes at offset 6 of a 10-byte file
// returns true with got at 4. Callers must check got as well as the result.
bool FileReplacement::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!Active() || !SeekTo(impl_->handle, offset)) return false;
  auto* p = static_cast<unsigned char*>(data);
  while (got < size) {
    DWORD chunk = (size - got) > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - got);
    DWORD read = 0;
    if (!ReadFile(impl_->handle, p + got, chunk, &read, nullptr)) return false;
    if (read == 0) break;
    got += read;
  }
  return true;
}

// The state is dropped whether or not it worked, so a failed Commit cannot be retried. The caller
// has to start again with Begin.
bool FileReplacement::Commit() {
  if (!impl_) return false;
  bool ok = impl_->Commit();
  impl_.reset();
  return ok;
}

void FileReplacement::Discard() {
  if (impl_) impl_->Discard();
  impl_.reset();
}

PathKind QueryPathKind(const std::string& path) { return KindOf(Wide(path)); }
PathKind QueryPathKind(const std::u16string& path) { return KindOf(Wide(path)); }
bool SameFile(const std::string& a, const std::string& b) { return Same(Wide(a), Wide(b)); }
bool SameFile(const std::u16string& a, const std::u16string& b) { return Same(Wide(a), Wide(b)); }
std::FILE* OpenRegularFile(const std::string& path) { return OpenRegular(Wide(path)); }
std::FILE* OpenRegularFile(const std::u16string& path) { return OpenRegular(Wide(path)); }

}  // namespace qx
