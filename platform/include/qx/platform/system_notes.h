#pragma once
// Why a question to the system found no answer (a scheduler that cannot be
// reached, a device URI that cannot be used, a code page this system cannot
// convert, ...). The platform layer never prints: it keeps these notes, and
// a program shows them where it shows its own messages. Each text is kept
// once per process; the Windows build makes none.
#include <string>
#include <vector>

namespace qx {

// The notes made since the last call, oldest first.
std::vector<std::string> TakeSystemNotes();

}  // namespace qx
