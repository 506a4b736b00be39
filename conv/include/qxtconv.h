/* qxtconv: converts label templates, CSV databases, bitmaps and message
 * tables into download files for the label printer, and wraps download
 * files into transfer packages.
 *
 * Paths are zero-terminated strings in the system's ANSI code page. BOOL
 * results are 32-bit 1 (TRUE) or 0 (FALSE). After a conversion returns
 * FALSE, TcGetLastError tells why:
 *   0 no error             1 CSV file cannot be read     2 bitmap cannot be loaded
 *   3 file error finishing 4 out of memory               6 no object / other failure
 *   8 more than 1000 objects                             11 printer id is not "3237"
 *  14 a barcode could not be encoded                     17 barcode data length out of range
 * Calls must not overlap: the library keeps one process-wide state.
 * On 32-bit Windows the functions use the standard (stdcall) convention and
 * are exported by their plain names. */
#ifndef QXTCONV_H
#define QXTCONV_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QXTCONV_CALL __stdcall
#else
#define QXTCONV_CALL
#endif

#if defined(_WIN32)
/* The library's module definition lists the exports by their plain names. */
#define QXTCONV_API
#else
#define QXTCONV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t QXBOOL;

/* Resets the library state, lists the installed fonts and loads the model
 * data files from the printer-driver directory. Always TRUE. */
QXTCONV_API QXBOOL QXTCONV_CALL Initialize(const char* initString);
QXTCONV_API int32_t QXTCONV_CALL TcGetLastError(void);
/* Name ("-", "1".."99") and number of the printer's storage keys for a data
 * kind (a download type code; only its low 16 bits are used). */
QXTCONV_API QXBOOL QXTCONV_CALL GetKeyInfo(uint32_t keyIndex, uint32_t dataKind, char* name,
                                           uint32_t* keyCount);
/* Capability queries; item 6 selects the character mode ("0", "1", "2"). */
QXTCONV_API uint32_t QXTCONV_CALL QueryInfo(uint32_t item, uint32_t value, uint32_t reserved);
QXTCONV_API QXBOOL QXTCONV_CALL CnvLtxToXb3(const char* templatePath, const char* downloadPath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvCsvToXb3(const char* csvPath, const char* downloadPath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvBmpToXb3(const char* bitmapPath, const char* downloadPath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvQmsToXb3(const char* messageTablePath, const char* downloadPath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvXb3ToQms(const char* downloadPath, const char* messageTablePath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvLtxToQpk(const char* templatePath, const char* packagePath);
QXTCONV_API QXBOOL QXTCONV_CALL CnvXb3ToQpk(const char* downloadPath, const char* packagePath);
QXTCONV_API int32_t QXTCONV_CALL GetLTXFlag(void);

#ifdef __cplusplus
}
#endif

#endif
