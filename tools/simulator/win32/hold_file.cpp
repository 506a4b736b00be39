// qxsim-holdfile: another program that reads a file, for the fleet tests
// under Wine. It opens FILE for reading and keeps it open, then ends.
//
//   qxsim-holdfile FILE shared|exclusive PATTERN
//
// shared     opens as the platform layer's readers do (sharing read, write
//            and delete): a replacement of the file goes ahead meanwhile.
// exclusive  shares reading only, as many programs do: the file cannot be
//            replaced while it is open.
// PATTERN    file name patterns (FindFirstFileW) in the file's folder,
//            separated by "|": the file is held until a file matching one
//            has been seen, then 300 ms more (a replacement's temporary file
//            says that a writer waits for it), at most 300 s. It prints
//            "seen NAME" then.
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
    std::fprintf(stderr, "usage: qxsim-holdfile FILE shared|exclusive PATTERN\n");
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
  const std::size_t slash = file.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : file.substr(0, slash + 1);
  std::vector<std::wstring> patterns;
  for (std::size_t at = 0;;) {
    const std::size_t bar = until.find(L'|', at);
    patterns.push_back(folder + until.substr(at, bar == std::wstring::npos ? bar : bar - at));
    if (bar == std::wstring::npos) break;
    at = bar + 1;
  }
  bool seen = false;
  std::wstring seenName;
  for (int waited = 0; !seen && waited < 300000; waited += 10) {
    for (const auto& pattern : patterns) {
      WIN32_FIND_DATAW found{};
      HANDLE search = FindFirstFileW(pattern.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        seen = true;
        seenName = found.cFileName;
      }
    }
    if (!seen) Sleep(10);
  }
  Sleep(300);
  if (seen) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, seenName.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string name(n > 0 ? static_cast<std::size_t>(n) : 1u, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, seenName.c_str(), -1, name.data(), n, nullptr, nullptr);
    std::printf("seen %s\n", name.c_str());
  } else {
    std::printf("not seen\n");
  }
  CloseHandle(h);
  return 0;
}
