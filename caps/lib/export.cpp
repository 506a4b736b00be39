// The library's fixed export and the tables it answers from.
#include <cstdint>

#include "attach.h"
#include "caps_loader.h"
#include "caps_query.h"
#include "qx/platform/system_info.h"
#include "qxcaps/core_abi.h"

namespace qxcaps {
namespace {

// Set once while the library attaches, read-only afterwards.
CapsTables* g_tables = nullptr;

}  // namespace

bool Attach() {
  if (g_tables != nullptr) return true;
  g_tables =
      LoadTables(qx::PrinterDriverDirectory(), qx::PathSeparator(), QX_CORE_FILE_NAME, qx::AnsiCodePage())
          .release();
  return g_tables != nullptr;
}

void Detach() {
  delete g_tables;
  g_tables = nullptr;
}

}  // namespace qxcaps

// first and second are not used; output is null to learn a list's count.
extern "C" std::int32_t QX_STDCALL MyDeviceCapabilities(const char* first, const char* second,
                                                        std::uint16_t capability, void* output,
                                                        const void* devmode) {
  return qxcaps::QueryCapability(qxcaps::g_tables, capability, output, devmode);
}
