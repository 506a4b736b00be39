#include <io.h>

#include "cli/terminal.h"

namespace qx::devset::cli {

bool StdinIsTerminal() { return _isatty(0) != 0; }
bool StderrIsTerminal() { return _isatty(2) != 0; }

}  // namespace qx::devset::cli
