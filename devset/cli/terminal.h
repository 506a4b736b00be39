#pragma once
// Terminal queries of the command line (per system).
namespace qx::devset::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

}  // namespace qx::devset::cli
