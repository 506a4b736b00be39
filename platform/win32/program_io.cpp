// Arguments and output of command-line programs on Windows: the UTF-16
// command line, and WriteConsoleW on a console (qx/platform/program_io.h).
#include "qx/platform/program_io.h"

#include <io.h>
// io.h first.
#include <windows.h>

#include <algorithm>
// After windows.h.
#include <shellapi.h>

#include "qx/platform/utf8.h"
#include "qx/platform/wide_to_ansi.h"

namespace qx {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) {
    // Without the system's split (out of memory) the narrow arguments are
    // the best left; ASCII arguments read the same either way.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return args;
  }
  for (int i = 0; i < count; ++i) {
    const std::wstring_view arg(wide[i]);
    args.push_back(Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
  }
  LocalFree(wide);
  return args;
}

bool WriteOutput(std::FILE* stream, std::string_view text) {
  if (text.empty()) return true;
  const int fd = _fileno(stream);
  const auto handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == FALSE) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  }
  // What the stream still buffers goes first, then the text in UTF-16,
  // which the console shows whatever its code page; its line ends are the
  // console's own ("\n" moves to the next line).
  (void)std::fflush(stream);
  const std::u16string wide = Utf8ToUtf16(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    DWORD written = 0;
    if (WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(wide.data() + done), chunk, &written,
                      nullptr) == FALSE ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

std::optional<std::string> AnsiPathFromUtf8(std::string_view path) {
  if (path.empty()) return std::string();
  const std::u16string wide = Utf8ToUtf16(path);
  if (wide.size() > 0x7FFFFFFF) return std::nullopt;
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int length = static_cast<int>(wide.size());
  // A UTF-8 ANSI code page maps every character and takes neither the flag
  // nor the question whether a default character was used.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lost = FALSE;
  BOOL* askLost = utf8 ? nullptr : &lost;
  const int size = WideCharToMultiByte(CP_ACP, flags, units, length, nullptr, 0, nullptr, askLost);
  if (size <= 0 || lost) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, units, length, out.data(), size, nullptr, askLost) != size || lost) {
    return std::nullopt;
  }
  return out;
}

std::string Utf8FromAnsiPath(std::string_view path) {
  return Utf16ToUtf8(AnsiToWide(path, static_cast<std::uint16_t>(GetACP())));
}

}  // namespace qx
