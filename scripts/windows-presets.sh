# shellcheck shell=bash
# Sourced by the suites of scripts/test.d that run each Windows build under
# Wine.
#
# windows_presets NAME PRESET...
#   Sets the array `windows` to the Windows presets among PRESET... that this
#   machine can start: win32 only when 32-bit programs run under Wine
#   (scripts/can-run-win32; test.sh passes its answer on in QX_WIN32_RUN).
#   Says which preset it leaves out and why, prefixed with NAME, and returns
#   1 when none is left (the suite is then skipped).
windows_presets() {
  local name=$1 p
  shift
  windows=()
  for p in win64 win32; do
    [[ " $* " == *" $p "* ]] || continue
    if [ "$p" = win32 ] && ! windows_x86_runs; then
      echo "$name: win32 skipped, this machine cannot run 32-bit programs under Wine (the 32-bit loader does not start)"
      continue
    fi
    windows+=("$p")
  done
  if [ ${#windows[@]} -eq 0 ]; then
    echo "$name: skipped, no Windows preset in this run"
    return 1
  fi
}

# True when 32-bit programs run under Wine, natively or emulated.
windows_x86_runs() {
  if [ -n "${QX_WIN32_RUN+set}" ]; then
    [ -n "$QX_WIN32_RUN" ]
  else
    bash scripts/can-run-win32 >/dev/null
  fi
}
