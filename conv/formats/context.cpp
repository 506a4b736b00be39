#include "context.h"

namespace qx::conv {

Context& ProcessContext() {
  static Context context;
  return context;
}

}  // namespace qx::conv
