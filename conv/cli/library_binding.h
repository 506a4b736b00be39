#pragma once
// Binds the converter library's exports by name, the way host programs
// do: the library file is loaded at run time and each function is looked
// up by its exported name.
#include <string>

#include "qxtconv.h"
#include "qxtconv_notes.h"

namespace qx::conv {

struct ConverterLibrary {
  using InitializeFn = QXBOOL(QXTCONV_CALL*)(const char*);
  using LastErrorFn = int32_t(QXTCONV_CALL*)(void);
  using KeyInfoFn = QXBOOL(QXTCONV_CALL*)(uint32_t, uint32_t, char*, uint32_t*);
  using QueryFn = uint32_t(QXTCONV_CALL*)(uint32_t, uint32_t, uint32_t);
  using ConvertFn = QXBOOL(QXTCONV_CALL*)(const char*, const char*);
  using FlagFn = int32_t(QXTCONV_CALL*)(void);

  InitializeFn Initialize = nullptr;
  LastErrorFn TcGetLastError = nullptr;
  KeyInfoFn GetKeyInfo = nullptr;
  QueryFn QueryInfo = nullptr;
  ConvertFn CnvLtxToXb3 = nullptr, CnvCsvToXb3 = nullptr, CnvBmpToXb3 = nullptr, CnvQmsToXb3 = nullptr,
            CnvXb3ToQms = nullptr, CnvLtxToQpk = nullptr, CnvXb3ToQpk = nullptr;
  FlagFn GetLTXFlag = nullptr;
  // Not one of the fixed exports: null when the library lacks it.
  QxtconvTakeNoteFn TakeNote = nullptr;

  ConverterLibrary() = default;
  ~ConverterLibrary();
  ConverterLibrary(const ConverterLibrary&) = delete;
  ConverterLibrary& operator=(const ConverterLibrary&) = delete;

  // Loads the library at `path` and binds all twelve exports, and the
  // notes function where the library has it. On failure `error` says what
  // is missing and nothing stays loaded.
  bool Load(const std::string& path, std::string& error);
  // The library beside the running program, else the installed one.
  static std::string DefaultPath();

 private:
  void* handle_ = nullptr;
};

}  // namespace qx::conv
