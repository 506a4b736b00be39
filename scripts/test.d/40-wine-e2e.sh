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
source scripts/windows-presets.sh
# The run of one Windows build as a whole is bounded too (scripts/limits.sh;
# its Wine programs are bounded one by one inside).
source scripts/limits.sh
windows_presets wine-e2e "$@" || exit 77
status=0
for p in "${windows[@]}"; do
  echo "--- wine-e2e: $p"
  if bounded 900 bash tools/simulator/wine-e2e.sh build/native "build/$p"; then
    echo "wine-e2e: $p passed"
  else
    echo "wine-e2e: $p FAILED"; status=1
  fi
done
exit $status
