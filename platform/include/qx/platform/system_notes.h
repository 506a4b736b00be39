#pragma once
// Why a question to the system found no answer (a scheduler that cannot be
// reached, a device URI that cannot be used, a code page this system cannot
// convert, ...). The platform layer never prints: it keeps these notes, and
// a program shows them where it shows its own messages. Each text is kept
// once per process; the Windows build makes none.
//
// A shared library has a platform layer of its own, so its notes are its
// own too: it hands them out one at a time through a notes export of the
// form of TakeSystemNote, which its program looks up by name and empties
// with TakeNotesFrom.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx {

// The notes made since the last call, oldest first.
std::vector<std::string> TakeSystemNotes();

// Takes the oldest note not taken yet: copies it into `buffer`, cut to
// `size` - 1 bytes and zero-terminated, and forgets it. Returns the note's
// whole length in bytes (UTF-8), or 0 when there is none (an empty text in
// `buffer` when `size` is not 0). Never throws.
std::uint32_t TakeSystemNote(char* buffer, std::uint32_t size);

// Every note a library's notes export `take` hands out, oldest first; a
// note longer than the buffer ends with "...".
std::vector<std::string> TakeNotesFrom(const std::function<std::uint32_t(char*, std::uint32_t)>& take);

// What a program that loads such a library says: the notes of its export
// `take` (none when it is empty), then the program's own, leaving out every
// text an earlier call already gave (the library and the program may make
// the same note, a code page both are asked to convert).
std::vector<std::string> TakeNotesToSay(const std::function<std::uint32_t(char*, std::uint32_t)>& take);

}  // namespace qx
