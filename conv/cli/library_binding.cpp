/*
 * Loads a converter library at run time and fills the function pointers from it, letting go of the
 * library an earlier Load had opened. One missing required name fails the whole load, while a
 * missing note function leaves only that pointer null. The pointers are good only while the handle
 * is held, until the next Load or destruction.
 */
#include "library_binding.h"

#include <type_traits>

#include "qx/platform/dynlib.h"
#include "qx/platform/program_files.h"
#include "qx/version.h"

namespace qx::conv {

ConverterLibrary::~ConverterLibrary() { FreeDynamicLibrary(handle_); }

std::string ConverterLibrary::DefaultPath() { return SharedLibraryToLoad("qxtconv", QX_VERSION_MAJOR); }

bool ConverterLibrary::Load(const std::string& path, std::string& error) {
  FreeDynamicLibrary(handle_);
  TakeNote = nullptr;
  handle_ = LoadDynamicLibrary(path);
  if (handle_ == nullptr) {
    error = "cannot load " + path;
    return false;
  }
  bool ok = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(FindLibrarySymbol(handle_, name));
    if (fn == nullptr) {
      ok = false;
      // Names are joined to what `error` already holds, so callers pass it empty; two gaps give
      // "GetKeyInfo, QueryInfo".
      error += std::string(error.empty() ? "" : ", ") + name;
    }
  };
  bind(Initialize, "Initialize");
  bind(TcGetLastError, "TcGetLastError");
  bind(GetKeyInfo, "GetKeyInfo");
  bind(QueryInfo, "QueryInfo");
  bind(CnvLtxToXb3, "CnvLtxToXb3");
  bind(CnvCsvToXb3, "CnvCsvToXb3");
  bind(CnvBmpToXb3, "CnvBmpToXb3");
  bind(CnvQmsToXb3, "CnvQmsToXb3");
  bind(CnvXb3ToQms, "CnvXb3ToQms");
  bind(CnvLtxToQpk, "CnvLtxToQpk");
  bind(CnvXb3ToQpk, "CnvXb3ToQpk");
  bind(GetLTXFlag, "GetLTXFlag");
  TakeNote = reinterpret_cast<QxtconvTakeNoteFn>(FindLibrarySymbol(handle_, "QxtconvTakeNote"));
  if (!ok) {
    TakeNote = nullptr;
    error = path + " does not export: " + error;
    FreeDynamicLibrary(handle_);
    handle_ = nullptr;
  }
  return ok;
}

}  // namespace qx::conv
