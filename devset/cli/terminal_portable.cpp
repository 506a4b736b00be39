/*
 * Answers the terminal queries with POSIX isatty and picks the start-up hint by whether QX_HOST is
 * unset, readable or unreadable.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/terminal.h"
#include "qx/platform/file_replace.h"

namespace qx::devset::cli {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

std::optional<std::u16string> StartupHint() {
  // As the platform reads it (secure_getenv).
  const char* host = ::secure_getenv("QX_HOST");
  // secure_getenv also returns null when the process runs with raised privileges, so the variable
  // then counts as unset; an empty value is treated alike.
  if (host == nullptr || *host == '\0') {
    return u"Hint: without QX_HOST the printers (CUPS), locale and rights are this system's own; to describe "
           u"a host by hand, set QX_HOST to a host description file (example: examples/host.ini).";
  }
  if (std::FILE* f = OpenRegularFile(std::string(host))) {
    (void)std::fclose(f);  // only opened to see that it can be read
    // Only opening is tested; the contents are not looked at.
    return std::nullopt;
  }
  return u"Hint: the host description named by QX_HOST cannot be read; set QX_HOST to a readable host "
         u"description file (example: examples/host.ini), or unset it to use this system's printers (CUPS).";
}

}  // namespace qx::devset::cli
