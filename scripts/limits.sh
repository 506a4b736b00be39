# shellcheck shell=bash
# Sourced by the suites of scripts/test.d and the scripts they run: the time
# limits of the external processes they start, and `bounded`, which runs one
# under its limit.
#
# A limit only ends a process that hangs (a Wine server that never ends, a
# package tool waiting on a lock, an analyser stuck on one file): each is
# several times what the process takes on a busy 2-core machine, so that a
# slow run never reaches it, and small enough that a hung process fails the
# suite well within the 45 minutes of a whole CI run.
#   QX_LIMIT_WINE     300 s: one Windows program under Wine, wineboot,
#                     msiexec, reg, winepath or wineserver -w (a new prefix
#                     takes 10-20 s, an install under a minute, a 32-bit
#                     program under the emulator a few seconds more).
#   QX_LIMIT_PACKAGE  600 s: one run of dpkg, dpkg-deb, lintian, cpack,
#                     wixl or msibuild (lintian over the five Debian packages
#                     takes about a minute).
#   QX_LIMIT_TIDY     30 s a unit: run-clang-tidy over a pass's units, two
#                     at a time, gets 300 s plus this much per unit (a unit
#                     takes about 11 s on a busy 2-core machine, so a day's
#                     quarter of the 200 native units about 10 minutes).
#   QX_LIMIT_TOOL     60 s: a short client program (the CUPS commands, a
#                     query of the settings tool), which answers in a second.
QX_LIMIT_WINE=${QX_LIMIT_WINE:-300}
QX_LIMIT_PACKAGE=${QX_LIMIT_PACKAGE:-600}
QX_LIMIT_TIDY=${QX_LIMIT_TIDY:-30}
QX_LIMIT_TOOL=${QX_LIMIT_TOOL:-60}

# The standard error the sourcing script started with: a time-out is told
# there even when the command's own error output goes to a file or nowhere.
exec {qx_limit_fd}>&2

# bounded LIMIT COMMAND...: runs COMMAND (a program, not a shell function).
# When it is still running after LIMIT seconds it is stopped (TERM, then KILL
# 10 s later), "TIMEOUT: ..." names it, and the script that sourced this file
# ends at once with status 143 (its EXIT trap runs): a hung process fails the
# suite even where the caller lets the command itself fail. Otherwise its
# exit status is returned.
bounded() {
  local limit=$1 s=0
  shift
  timeout -k 10 "$limit" "$@" {qx_limit_fd}>&- || s=$?
  if [ "$s" = 124 ] || [ "$s" = 137 ]; then
    echo "TIMEOUT: '$*' did not end within $limit s; stopped, and the suite fails" >&"$qx_limit_fd"
    kill -TERM "$$"
  fi
  return "$s"
}
