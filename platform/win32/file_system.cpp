// File primitives on Windows: handles, ReplaceFileW and MoveFileExW. ANSI
// paths are in the system's ANSI code page.
#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>

namespace qx::filesys {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Opens an existing object without asking for data access, to learn what it is.
HANDLE OpenForQuery(const NativePath& path) {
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

// Puts the file pointer at `offset`; false past what the system can address.
bool SeekTo(HANDLE handle, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

// The absolute form of `path`, or `path` itself when the system cannot give one.
NativePath FullPath(const NativePath& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return path;
  full.resize(written);
  return NativePath(full);
}

// The most one ReadFile or WriteFile call moves.
DWORD Chunk(std::size_t left) { return left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left); }

}  // namespace

NativePath FromAnsi(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return NativePath(out);
}

NativePath FromUtf16(const std::u16string& path) {
  return NativePath(std::wstring(path.begin(), path.end()));
}

PathKind KindOf(const NativePath& path) {
  if (path.empty()) return PathKind::kMissing;
  HANDLE h = OpenForQuery(path);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? PathKind::kMissing : PathKind::kOther;
  }
  const bool regular = IsRegular(h);
  CloseHandle(h);
  return regular ? PathKind::kRegular : PathKind::kOther;
}

bool Same(const NativePath& a, const NativePath& b) {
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

std::FILE* OpenRegular(const NativePath& path) {
  if (path.empty()) return nullptr;
  // A reader shares delete: a replacement of the file (ReplaceFileW, by
  // another thread or process) goes ahead while it reads, and the reader
  // keeps the old contents.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsRegular(h)) {
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) _close(fd);
  return f;
}

// The path is replaced as it is named, made absolute once here so that the
// temporary twin and the replacement name the same folder whatever the
// current folder is later. ReplaceFileW needs the full form: it places its
// backup name in the folder it finds in the path, and a path it cannot split
// so (Wine's Unix-style "/home/..." names) makes it fail on a file that
// exists. The system's replace call keeps what Windows keeps on the file
// (attributes, security, streams).
bool FindOriginal(const NativePath& path, Original& original) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::kOther) return false;
  original.path = FullPath(path);
  original.exists = kind == PathKind::kRegular;
  return true;
}

TempFile::~TempFile() { Close(); }

bool TempFile::Create(const NativePath& path, bool /*ownerOnly*/, bool& taken) {
  // Delete shared: an interrupt's clean-up (interrupt.h) removes it while it
  // is still open.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  taken = h == INVALID_HANDLE_VALUE && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

bool TempFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!IsOpen() || !SeekTo(Handle(handle_), offset)) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  for (DWORD written = 0; size > 0; p += written, size -= written) {
    if (!WriteFile(Handle(handle_), p, Chunk(size), &written, nullptr) || written == 0) return false;
  }
  return true;
}

bool TempFile::ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (!IsOpen() || !SeekTo(Handle(handle_), offset)) return false;
  auto* out = static_cast<unsigned char*>(data);
  for (DWORD read = 1; got < size && read > 0; got += read) {
    if (!ReadFile(Handle(handle_), out + got, Chunk(size - got), &read, nullptr)) return false;
  }
  return true;
}

// ReplaceFileW gives the new file the old one's attributes and security.
// The attributes are also set here, before it runs, for the systems where it
// does not carry them over (Wine). Read-only is left to ReplaceFileW: a
// read-only new file could not be put in place.
bool TempFile::TakeOver(const Original& original) {
  if (!IsOpen()) return false;
  constexpr DWORD kCarried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesW(original.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kCarried) == 0) return true;
  FILE_BASIC_INFO info{};  // times of 0: left as they are
  info.FileAttributes = attributes & kCarried;
  return SetFileInformationByHandle(Handle(handle_), FileBasicInfo, &info, sizeof info) != FALSE;
}

bool TempFile::Flush() { return IsOpen() && FlushFileBuffers(Handle(handle_)) != FALSE; }

bool TempFile::Close() {
  if (!IsOpen()) return true;
  HANDLE h = Handle(handle_);
  handle_ = kClosed;
  return CloseHandle(h) != FALSE;
}

// An existing file is replaced only by ReplaceFileW, which keeps its
// attributes and security; when that fails the old file stays, since a plain
// move would drop them. A file that is gone since Begin (or never was) is put
// in place by a move, written through to the disk. ReplaceFileW can also fail
// after it has removed the old file (it could not rename the new one): the
// new one is then moved in place, or, when that fails too, left where it is
// as the only copy.
bool Replace(const NativePath& temp, const Original& original, bool& handedOver) {
  handedOver = false;
  if (original.exists) {
    if (ReplaceFileW(original.path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr) != FALSE) {
      handedOver = true;
      return true;
    }
    const DWORD error = GetLastError();
    const bool oldGone = error == ERROR_FILE_NOT_FOUND || (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                                                           KindOf(original.path) == PathKind::kMissing);
    if (!oldGone) {
      SetLastError(error);
      return false;
    }
    handedOver = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
  }
  if (MoveFileExW(temp.c_str(), original.path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      FALSE) {
    return false;
  }
  handedOver = true;
  return true;
}

bool ReplaceWasBusy() {
  const DWORD error = GetLastError();
  // ReplaceFileW says a sharing violation as such (Wine) or as the replaced
  // file that could not be removed, both names left as they were (Windows).
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

void Remove(const NativePath& path) {
  const DWORD saved = GetLastError();
  DeleteFileW(path.c_str());
  SetLastError(saved);
}

}  // namespace qx::filesys
