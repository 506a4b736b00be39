#pragma once
// The qxcaps-query program's way to the notes the capabilities library
// keeps: why the system could not answer one of its questions (a code page
// it cannot convert, ...). The library prints nothing, and its one fixed
// export has no place for these texts. Portable build only: the Windows
// library exports MyDeviceCapabilities alone (its platform keeps no notes).
// Not installed: the program looks the function up by name and does without
// it when it is missing.
#include <cstdint>

namespace qxcaps {

// The export's name and type.
inline constexpr char kTakeNoteName[] = "QxcapsTakeNote";
using TakeNoteFn = std::uint32_t (*)(char* buffer, std::uint32_t size);

}  // namespace qxcaps

// Takes the oldest note not taken yet (as qx::TakeSystemNote): copies it
// into `buffer`, cut to `size` - 1 bytes and zero-terminated, and forgets
// it. Returns the note's whole length in bytes (UTF-8), or 0 when there is
// none. Each text comes once per process.
extern "C" std::uint32_t QxcapsTakeNote(char* buffer, std::uint32_t size);
