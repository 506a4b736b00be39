#pragma once
// Adding to the notes of qx/platform/system_notes.h (platform layer only).
#include <string>

namespace qx {

// Keeps `text` for the program, unless the same text was kept before.
void AddSystemNote(const std::string& text);

}  // namespace qx
