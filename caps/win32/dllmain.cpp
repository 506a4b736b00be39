// Windows attach: the tables are loaded while the library attaches to a
// process, and the library refuses to attach when that fails, so that the
// driver's load of it fails.
#include <windows.h>

#include "attach.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      return qxcaps::Attach() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      qxcaps::Detach();
      break;
    default:
      break;
  }
  return TRUE;
}
