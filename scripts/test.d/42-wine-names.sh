#!/usr/bin/env bash
# The Windows command-line programs under Wine in the ANSI code pages 1252
# and 932 with names outside ASCII, and a fleet apply sharing one
# last-settings file with another reader (tools/simulator/wine-names.sh).
# Needs the native preset (simulator) and win64 and/or win32 in the run.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
# shellcheck source=scripts/windows-presets.sh
source scripts/windows-presets.sh
windows_presets wine-names "$@" || exit 77
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "wine-names: FAILED, the printer simulator comes from the native preset, which is not in this run"
  exit 1
fi
status=0
# shellcheck disable=SC2154 # `windows` is set by windows_presets
for p in "${windows[@]}"; do
  echo "--- wine-names: $p"
  if timeout 1200 bash tools/simulator/wine-names.sh build/native "build/$p"; then
    echo "wine-names: $p passed"
  else
    echo "wine-names: $p FAILED"; status=1
  fi
done
exit $status
