#!/usr/bin/env bash
# A plain Release build (the default generator and the compiler's highest
# usual optimisation, no preset) with warnings as errors, then its tests:
# optimisers find warnings the preset builds do not, and the plain build is
# what a new user tries first.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/release
start=$SECONDS
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DQX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "release: built in $((SECONDS - start)) s"
(cd "$dir" && ctest -j "$(nproc)" --output-on-failure --no-tests=error)
echo "release: built and tested in $((SECONDS - start)) s"
