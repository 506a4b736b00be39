#include <unistd.h>

#include "cli/terminal.h"

namespace qx::devset::cli {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace qx::devset::cli
