#include "drivers.h"

namespace qx::conv {

// Placeholder until this conversion is built: fails with the general code.
bool ConvertMessageTable(Context& ctx, const std::string&, const std::string&) {
  ctx.lastError = kNoError;
  ctx.Fail(kGeneralFailure);
  return false;
}

}  // namespace qx::conv
