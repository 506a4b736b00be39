// SIGINT, SIGTERM and SIGHUP as a flag the program polls.
#include "qx/platform/interrupt.h"

#include <unistd.h>

#include <csignal>

#include "interrupt_common.h"

namespace qx {
namespace interrupt_detail {

void HardExit() {
  // unlink, rmdir and _exit are async-signal-safe.
  RemoveMarked(false, [](const Unit* name) { (void)::unlink(name); });
  RemoveMarked(true, [](const Unit* name) { (void)::rmdir(name); });
  ::_exit(kInterruptedExitStatus);
}

}  // namespace interrupt_detail

namespace {

extern "C" void OnInterrupt(int) {
  if (interrupt_detail::Interrupted().exchange(true)) interrupt_detail::SecondInterrupt();
}

void Catch(int signal, bool unlessIgnored) {
  struct sigaction action {};
  if (unlessIgnored && ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  (void)::sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterrupt() {
  // Interrupts are caught even where the shell started the program ignoring
  // them (a background job of a script): a stop asked for is a stop.
  Catch(SIGINT, false);
  Catch(SIGTERM, false);
  Catch(SIGHUP, true);
}

bool InterruptRequested() { return interrupt_detail::Interrupted().load(); }

}  // namespace qx
