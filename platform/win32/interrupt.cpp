// Ctrl+C and Ctrl+Break as a flag the program polls.
#include "qx/platform/interrupt.h"

#include <windows.h>

#include <atomic>

namespace qx {
namespace {

std::atomic<bool> g_interrupted{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_interrupted.exchange(true)) ExitProcess(130);
  return TRUE;
}

}  // namespace

void CatchInterrupt() { (void)SetConsoleCtrlHandler(OnControl, TRUE); }

bool InterruptRequested() { return g_interrupted.load(); }

}  // namespace qx
