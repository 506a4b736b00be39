#pragma once
// What a command-line program takes from and gives to the system as text:
// its arguments and its output, as UTF-8 inside the program on every
// system.
//
// Windows hands a narrow main its arguments in the ANSI code page, where
// every character outside it is already lost (a printer named in another
// script arrives as question marks), and a console shows bytes in its own
// output code page. So there the arguments are taken from the UTF-16
// command line, and a console is written UTF-16 (WriteConsoleW), whatever
// its code page. Output that goes to a file or a pipe is UTF-8 on every
// system, the same bytes the Linux build writes.
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The program's arguments in UTF-8, the program's own name first. Windows:
// the system's UTF-16 command line, split as the C runtime splits it
// (CommandLineToArgvW); `argc` and `argv` are not used. Portable: `argv`
// as it is (the bytes of the user's locale, UTF-8 as a rule).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes UTF-8 `text` to `stream` (stdout or stderr): a Windows console
// gets it as UTF-16, anything else the bytes. False when the write failed
// (the stream's error flag is set then too, as a failed fputs sets it).
bool WriteOutput(std::FILE* stream, std::string_view text);

// printf into WriteOutput.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
bool PrintOutput(std::FILE* stream, const char* format, ...);

// A path given in UTF-8 in the form the system's ANSI functions and the
// converter library's exports take it: Windows, the ANSI code page, and
// empty when a character has no exact mapping there (no look-alike is
// taken: it could name another file); portable, the bytes as they are.
std::optional<std::string> AnsiPathFromUtf8(std::string_view path);
// The other way, for messages: a path the system gave in its ANSI form, in
// UTF-8 (portable: as it is).
std::string Utf8FromAnsiPath(std::string_view path);

}  // namespace qx
