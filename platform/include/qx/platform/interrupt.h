#pragma once
// The user's interrupt (Ctrl+C) for programs that stop cleanly: once
// CatchInterrupt has run, an interrupt no longer ends the process but sets a
// flag the program polls, so that it can stop taking new work, let running
// work end and report. A second interrupt ends the process at once with
// status 130.
//
// Windows: a console control handler for Ctrl+C and Ctrl+Break. Portable:
// handlers for SIGINT and SIGTERM.
namespace qx {

void CatchInterrupt();
// True once an interrupt arrived after CatchInterrupt.
bool InterruptRequested();

}  // namespace qx
