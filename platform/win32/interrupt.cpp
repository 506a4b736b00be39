// Ctrl+C, Ctrl+Break and the closing of the console as a flag the program
// polls.
#include "qx/platform/interrupt.h"

#include <windows.h>

#include "interrupt_common.h"

namespace qx {
namespace interrupt_detail {

void HardExit() {
  RemoveMarked(false, [](const Unit* name) { (void)DeleteFileW(name); });
  RemoveMarked(true, [](const Unit* name) { (void)RemoveDirectoryW(name); });
  ExitProcess(kInterruptedExitStatus);
}

// The console control handler, reachable from tests.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (Interrupted().exchange(true)) SecondInterrupt();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process once this handler returns, and after
      // about five seconds in any case: the program gets most of that to
      // stop by itself, then what it left is removed here.
      Interrupted().store(true);
      for (int i = 0; i < 80; ++i) Sleep(50);
      HardExit();
    default:
      return FALSE;
  }
}

}  // namespace interrupt_detail

void CatchInterrupt() { (void)SetConsoleCtrlHandler(interrupt_detail::OnControl, TRUE); }

bool InterruptRequested() { return interrupt_detail::Interrupted().load(); }

}  // namespace qx
