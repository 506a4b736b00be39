#pragma once
// Terminal queries of the command line (per system).
#include <optional>
#include <string>

namespace qx::devset::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

// One line shown after a start-up failure message, where the system has
// something to suggest (the portable build without a readable host
// description); empty otherwise.
std::optional<std::u16string> StartupHint();

}  // namespace qx::devset::cli
