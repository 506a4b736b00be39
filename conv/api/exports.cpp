// The exported functions: thin wrappers that run each operation on the
// process-wide library state. The public header comes first, so that it is
// known to compile on its own.
// clang-format off
#include "qxtconv.h"
// clang-format on

#include <string>

#include "drivers.h"
#include "library.h"
#include "qx/platform/system_info.h"

using qx::conv::ProcessContext;

namespace {

// Constructing a std::string from a null pointer is undefined, so a null argument becomes an empty
// path and takes the same route as an empty string from the caller.
std::string PathArg(const char* p) { return p == nullptr ? std::string() : std::string(p); }

}  // namespace

extern "C" {

QXTCONV_API QXBOOL QXTCONV_CALL Initialize(const char* initString) {
  try {
    return qx::conv::InitializeLibrary(ProcessContext(), PathArg(initString), qx::PrinterDriverDirectory())
               ? 1
               : 0;
  } catch (...) {
    // No C++ exception may cross the C interface; the caller sees the same 1 as after a successful
    // start.
    return 1;
  }
}

// Reading does not clear the error: it stays until another operation on the shared state changes
// it, so callers should ask right after the call that failed.
QXTCONV_API int32_t QXTCONV_CALL TcGetLastError(void) { return ProcessContext().lastError; }

QXTCONV_API QXBOOL QXTCONV_CALL GetKeyInfo(uint32_t keyIndex, uint32_t dataKind, char* name,
                                           uint32_t* keyCount) {
  return qx::conv::GetKeyInfo(keyIndex, dataKind, name, keyCount) ? 1 : 0;
}

QXTCONV_API uint32_t QXTCONV_CALL QueryInfo(uint32_t item, uint32_t value, uint32_t /*reserved*/) {
  return qx::conv::QueryInfo(ProcessContext(), item, value);
}

// The std::string argument selects the overload that reads the template from disk, not the one
// taking a parsed CTemplateFile.
QXTCONV_API QXBOOL QXTCONV_CALL CnvLtxToXb3(const char* templatePath, const char* downloadPath) {
  return qx::conv::ConvertTemplate(ProcessContext(), PathArg(templatePath), PathArg(downloadPath)) ? 1 : 0;
}

// A result of 0 does not mean that no output exists: for an unreadable CSV file the driver records
// the error and still goes on to write the download file.
QXTCONV_API QXBOOL QXTCONV_CALL CnvCsvToXb3(const char* csvPath, const char* downloadPath) {
  return qx::conv::ConvertCsv(ProcessContext(), PathArg(csvPath), PathArg(downloadPath)) ? 1 : 0;
}

QXTCONV_API QXBOOL QXTCONV_CALL CnvBmpToXb3(const char* bitmapPath, const char* downloadPath) {
  return qx::conv::ConvertBitmap(ProcessContext(), PathArg(bitmapPath), PathArg(downloadPath)) ? 1 : 0;
}

QXTCONV_API QXBOOL QXTCONV_CALL CnvQmsToXb3(const char* messageTablePath, const char* downloadPath) {
  return qx::conv::ConvertMessageTable(ProcessContext(), PathArg(messageTablePath), PathArg(downloadPath))
             ? 1
             : 0;
}

// Converts nothing and ignores both paths, but clears the last error so that TcGetLastError agrees
// with the success returned here.
QXTCONV_API QXBOOL QXTCONV_CALL CnvXb3ToQms(const char*, const char*) {
  ProcessContext().lastError = qx::conv::kNoError;
  return 1;
}

QXTCONV_API QXBOOL QXTCONV_CALL CnvLtxToQpk(const char* templatePath, const char* packagePath) {
  return qx::conv::ConvertTemplateToPackage(ProcessContext(), PathArg(templatePath), PathArg(packagePath))
             ? 1
             : 0;
}

QXTCONV_API QXBOOL QXTCONV_CALL CnvXb3ToQpk(const char* downloadPath, const char* packagePath) {
  return qx::conv::ConvertDownloadToPackage(ProcessContext(), PathArg(downloadPath), PathArg(packagePath))
             ? 1
             : 0;
}

// Does not touch the process-wide state, so the answer is independent of Initialize and leaves the
// last error alone.
QXTCONV_API int32_t QXTCONV_CALL GetLTXFlag(void) { return qx::conv::kLtxFlag; }

}  // extern "C"
