// The library's notes for the qxtconv program (see qxtconv_notes.h): the
// platform layer's notes, handed out one at a time.
#include "qx/platform/system_notes.h"
#include "qxtconv_notes.h"

extern "C" QXTCONV_API uint32_t QXTCONV_CALL QxtconvTakeNote(char* buffer, uint32_t size) {
  return qx::TakeSystemNote(buffer, size);
}
