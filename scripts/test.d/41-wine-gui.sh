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
source scripts/windows-presets.sh
# The run of one Windows build as a whole is bounded too (scripts/limits.sh;
# its Wine programs are bounded one by one inside).
source scripts/limits.sh
windows_presets wine-gui "$@" || exit 77
status=0
for p in "${windows[@]}"; do
  echo "--- wine-gui: $p"
  if bounded 600 bash tools/wine-gui/gui-e2e.sh build/native "build/$p"; then
    echo "wine-gui: $p passed"
  else
    echo "wine-gui: $p FAILED"; status=1
  fi
done
exit $status
