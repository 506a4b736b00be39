/* The qxtconv program's way to the notes the converter library keeps: why
 * the system could not answer one of its questions (a code page it cannot
 * convert, a host description it cannot read, ...). The library prints
 * nothing itself, and the exports of qxtconv.h have no place for these
 * texts. Not part of the SDK (not installed, not exported by the Windows
 * library, where the platform keeps no notes): the program looks the
 * function up by name and does without it when it is missing. */
#ifndef QXTCONV_NOTES_H
#define QXTCONV_NOTES_H

#include "qxtconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the oldest note not taken yet: copies it into `buffer`, cut to
 * `size` - 1 bytes and zero-terminated, and forgets it. Returns the note's
 * whole length in bytes (UTF-8), or 0 when there is none (an empty text in
 * `buffer` when `size` is not 0). Each text comes once per process. */
QXTCONV_API uint32_t QXTCONV_CALL QxtconvTakeNote(char* buffer, uint32_t size);
typedef uint32_t(QXTCONV_CALL* QxtconvTakeNoteFn)(char* buffer, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
