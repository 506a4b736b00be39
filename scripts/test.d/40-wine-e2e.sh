#!/usr/bin/env bash
# qxdevset-cli of each Windows build under Wine against the printer simulator
# of the portable build (tools/simulator/wine-e2e.sh): read, apply, verify.
# Needs the native preset (simulator) and win64 and/or win32 in the run.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "wine-e2e: skipped, the printer simulator comes from the native preset, which is not in this run"
  exit 77
fi
# How 32-bit programs run (scripts/can-run-win32); test.sh passes it on.
x86_mode() {
  if [ -n "${QX_WIN32_RUN+set}" ]; then [ -n "$QX_WIN32_RUN" ] && echo "$QX_WIN32_RUN"; else bash scripts/can-run-win32; fi
}
status=0 ran=0
for p in win64 win32; do
  [[ "$presets" == *" $p "* ]] || continue
  if [ "$p" = win32 ] && ! x86_mode >/dev/null; then
    echo "wine-e2e: win32 skipped, this machine cannot run 32-bit programs under Wine (the 32-bit loader does not start)"
    continue
  fi
  echo "--- wine-e2e: $p"
  ran=$((ran + 1))
  if timeout 900 bash tools/simulator/wine-e2e.sh build/native "build/$p"; then
    echo "wine-e2e: $p passed"
  else
    echo "wine-e2e: $p FAILED"; status=1
  fi
done
if [ "$ran" -eq 0 ]; then echo "wine-e2e: skipped, no Windows preset in this run"; exit 77; fi
exit $status
