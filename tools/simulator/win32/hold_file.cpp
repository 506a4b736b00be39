// qxsim-holdfile: another program that reads a file, for the fleet tests
// under Wine. It opens FILE for reading and keeps it open, then ends.
//
//   qxsim-holdfile FILE shared|exclusive UNTIL
//
// shared     opens as the platform layer's readers do (sharing read, write
//            and delete): a replacement of the file goes ahead meanwhile.
// exclusive  shares reading only, as many programs do: the file cannot be
//            replaced while it is open.
// UNTIL      "stdin": until the standard input ends; or a file name
//            pattern (FindFirstFileW) in the file's folder: until such a
//            file has been seen, then 300 ms more (the replacement's
//            temporary file says that a writer waits), at most 60 s.
// Prints "held" on the standard output once the file is open.
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 4) {
    std::fprintf(stderr, "usage: qxsim-holdfile FILE shared|exclusive stdin|PATTERN\n");
    return 2;
  }
  const std::wstring file = args[1];
  const std::wstring mode = args[2];
  const std::wstring until = args[3];
  LocalFree(args);
  const DWORD share =
      mode == L"shared" ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  HANDLE h =
      CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "qxsim-holdfile: cannot open the file (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  if (until == L"stdin") {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
    }
  } else {
    const std::size_t slash = file.find_last_of(L"\\/");
    const std::wstring pattern = (slash == std::wstring::npos ? L"" : file.substr(0, slash + 1)) + until;
    bool seen = false;
    for (int waited = 0; !seen && waited < 60000; waited += 10) {
      WIN32_FIND_DATAW found{};
      HANDLE search = FindFirstFileW(pattern.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        seen = true;
      } else {
        Sleep(10);
      }
    }
    Sleep(300);
    std::printf(seen ? "seen\n" : "not seen\n");
  }
  CloseHandle(h);
  return 0;
}
