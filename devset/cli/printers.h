#pragma once
// Which printers a run works on, and the per-printer file names of
// export and save-command.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::devset::cli {

// The names of a --printers-from file: one printer name a line, blanks at
// either end of a line removed, empty lines skipped; UTF-8 with or without
// a byte order mark, LF or CR LF. Empty with `error` set when the file
// cannot be read (not a regular file, unreadable, over 1 MiB).
std::optional<std::vector<std::u16string>> ReadPrinterList(const std::u16string& path, std::u16string& error);
// The names of a printer list already read.
std::vector<std::u16string> ParsePrinterList(std::string_view bytes);

// The chosen printers, in the order given. Refused (empty, `error` set):
// an empty list, a name given twice (two workers on one printer would mix
// their commands on its port) and an empty name.
std::optional<std::vector<std::u16string>> CheckPrinterSet(std::vector<std::u16string> names,
                                                           std::u16string& error);

// A printer name that can stand for %p in a file name on every system: not
// empty, not "." or "..", none of / \ : * ? " < > | or control characters,
// no blank or dot at its end, and not a device name of Windows (CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, with or without an extension).
bool IsSafeFileName(std::u16string_view name);

// The file of one printer: each "%p" of `pattern` becomes the printer's name
// and "%%" becomes "%". A pattern without "%p" is taken as it stands.
bool IsFilePattern(std::u16string_view pattern);
std::u16string ExpandFilePattern(std::u16string_view pattern, std::u16string_view printer);

// The files of the printers for export and save-command, in the printers'
// order. Refused (empty, `error` set): more than one printer with a FILE
// that holds no %p, a printer name that is not a safe file name, and two
// printers whose files would be the same file (names compared without
// letter case, as Windows does).
std::optional<std::vector<std::u16string>> OutputFiles(const std::u16string& pattern,
                                                       const std::vector<std::u16string>& printers,
                                                       std::u16string& error);

}  // namespace qx::devset::cli
