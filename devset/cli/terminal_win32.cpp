#include <io.h>

#include "cli/terminal.h"

namespace qx::devset::cli {

bool StdinIsTerminal() { return _isatty(0) != 0; }
bool StderrIsTerminal() { return _isatty(2) != 0; }

// The Windows build asks the system itself: there is nothing to set up.
std::optional<std::u16string> StartupHint() { return std::nullopt; }

}  // namespace qx::devset::cli
