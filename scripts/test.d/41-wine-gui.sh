#!/usr/bin/env bash
# The settings program qxdevset.exe of each Windows build under Wine on a
# virtual X display, driven against the printer simulator of the portable
# build (tools/wine-gui/gui-e2e.sh). Screenshots of its dialogs are kept in
# build/<preset>/gui-screens/. Needs the native preset and win64 and/or win32.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "wine-gui: skipped, the printer simulator comes from the native preset, which is not in this run"
  exit 77
fi
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "wine-gui: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
# How 32-bit programs run (scripts/can-run-win32); test.sh passes it on.
x86_mode() {
  if [ -n "${QX_WIN32_RUN+set}" ]; then [ -n "$QX_WIN32_RUN" ] && echo "$QX_WIN32_RUN"; else bash scripts/can-run-win32; fi
}
status=0 ran=0
for p in win64 win32; do
  [[ "$presets" == *" $p "* ]] || continue
  if [ "$p" = win32 ] && ! x86_mode >/dev/null; then
    echo "wine-gui: win32 skipped, this machine cannot run 32-bit programs under Wine (the 32-bit loader does not start)"
    continue
  fi
  echo "--- wine-gui: $p"
  ran=$((ran + 1))
  if timeout 600 bash tools/wine-gui/gui-e2e.sh build/native "build/$p"; then
    echo "wine-gui: $p passed"
  else
    echo "wine-gui: $p FAILED"; status=1
  fi
done
if [ "$ran" -eq 0 ]; then echo "wine-gui: skipped, no Windows preset in this run"; exit 77; fi
exit $status
