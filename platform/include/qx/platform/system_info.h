#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// The system's ANSI code page. Portable build: QX_ANSI_CODE_PAGE, else the
// host description's (1252 by default), else that of the user's locale.
std::uint16_t AnsiCodePage();

// The printer-driver directory of the local machine for the default
// environment, without a trailing separator. Portable build: QX_DRIVER_DIR,
// else the host description's "DriverDirectory" when a host description is in
// force, else the installed system's directory chosen when the build was
// configured (for example /usr/lib/x86_64-linux-gnu/qx/driver).
std::string PrinterDriverDirectory();

// The path separator the system's paths use ('\\' on Windows, '/' elsewhere).
char PathSeparator();

struct InstalledFont {
  std::uint8_t family;  // high four bits of the pitch-and-family byte
  std::string face;     // at most 31 characters
};
// Installed fonts for the ANSI character set, all face names, at most `max`.
std::vector<InstalledFont> EnumerateInstalledFonts(std::size_t max);

// Shows a library message (UTF-8 text) to the user (Windows: a message
// box; elsewhere: standard error).
void ShowLibraryMessage(const std::string& text, const std::string& caption);

}  // namespace qx
