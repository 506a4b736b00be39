#pragma once
// Conversions between UTF-16 text and an ANSI code page.
//
// To the code page: without look-alike ("best fit") replacements; every
// 16-bit code unit that has no exact mapping in the code page becomes one
// '?', so a surrogate pair gives "??".
// From the code page: every character of the code page becomes its UTF-16
// unit; a byte sequence the code page does not define becomes the code
// page's default character.
//
// Windows: WideCharToMultiByte with WC_NO_BEST_FIT_CHARS, one code unit at a
// time, and MultiByteToWideChar without flags.
// Portable: the system's conversion library, with the few corrections that
// make it answer as the Windows functions do (portable/code_pages.cpp).
// Code pages: 874, 932, 936, 949, 950, 1250 to 1258, and 65001 (UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// Converts `text` to `codePage`, keeping at most `maxBytes` bytes: the text
// is cut before the first character whose bytes would not fit, so a
// double-byte character is never split. No terminator is added.
std::string WideToAnsi(std::u16string_view text, std::uint16_t codePage, std::size_t maxBytes);

// Converts the bytes of `text` in `codePage` to UTF-16. A lead byte of a
// double-byte code page takes the byte after it (if any) as its trail byte.
std::u16string AnsiToWide(std::string_view text, std::uint16_t codePage);

// `text` for the output of a command-line program: Windows, UTF-8, which
// WriteOutput (program_io.h) hands to a console as UTF-16 and to a file or
// pipe as it is; portable, the character set of the user's locale (LC_ALL,
// LC_CTYPE, LANG), where what it cannot show becomes '?'.
std::string WideToTerminal(std::u16string_view text);

// Columns `text` takes on a terminal once printed: wide and full-width
// characters (ideographs, kana, full-width forms) take two, combining marks
// none, every other character one. For padding tables by what is seen
// rather than by bytes.
std::size_t TerminalColumns(std::u16string_view text);

}  // namespace qx
