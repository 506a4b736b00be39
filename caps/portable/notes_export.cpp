// The library's notes for the qxcaps-query program (see qxcaps/notes.h): the
// platform layer's notes, handed out one at a time.
#include "qx/platform/system_notes.h"
#include "qxcaps/notes.h"

extern "C" std::uint32_t QxcapsTakeNote(char* buffer, std::uint32_t size) {
  return qx::TakeSystemNote(buffer, size);
}
