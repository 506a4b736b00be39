#!/usr/bin/env bash
# A plain Release build (the default generator and the compiler's highest
# usual optimisation, no preset) with warnings as errors, then its tests:
# optimisers find warnings the preset builds do not, and the plain build is
# what a new user tries first. It is the native compiler's build: it runs
# when the native preset is in the run.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
if [[ " $* " != *" native "* ]]; then
  echo "release: skipped, the plain build is a native one and the native preset is not in this run"
  exit 77
fi
dir=build/release
start=$SECONDS
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQX_WERROR=ON >"$log" 2>&1; then
  cat "$log"; echo "release: configure FAILED"; exit 1
fi
cmake --build "$dir" -j "$(nproc)" || { echo "release: build FAILED"; exit 1; }
echo "release: built in $((SECONDS - start)) s"
(cd "$dir" && ctest -j "$(nproc)" --output-on-failure --no-tests=error) || { echo "release: tests FAILED"; exit 1; }
echo "release: built and tested in $((SECONDS - start)) s"
