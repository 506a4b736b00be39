#include "drivers.h"

namespace qx::conv {

// Placeholders until packages are built.
bool ConvertTemplateToPackage(Context& ctx, const std::string&, const std::string&) {
  ctx.Fail(kGeneralFailure);
  return false;
}

bool ConvertDownloadToPackage(Context&, const std::string&, const std::string&) { return true; }

}  // namespace qx::conv
