// Portable attach: a shared object cannot refuse to load, so the tables are
// loaded by a constructor function when the dynamic linker loads the
// library, and when that fails every query answers -1.
#include "attach.h"

namespace {

__attribute__((constructor)) void LoadCapabilityTables() { qxcaps::Attach(); }

__attribute__((destructor)) void FreeCapabilityTables() { qxcaps::Detach(); }

}  // namespace
