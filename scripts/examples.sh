#!/usr/bin/env bash
# Sets everything up, builds the native programs and runs the main jobs on
# the bundled examples: converts every example template (and the other
# example sources) with the converter and prints what it wrote, decoded by
# the inspector. Output files go to out/examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" >/dev/null
bin=$root/build/native/bin
out=$root/out/examples
rm -rf "$out"
mkdir -p "$out"

echo "=== qxtconv: templates (driver folder examples/driver)"
for t in examples/templates/*.ltx; do
  name=$(basename "$t" .ltx)
  mode=0
  case "$name" in *mode1*) mode=1 ;; esac
  "$bin/qxtconv" --driver-dir examples/driver --mode "$mode" ltx2xb3 "$t" "$out/$name.xb3" || true
done
echo
for f in "$out"/*.xb3; do
  "$bin/qxtconv" inspect "$f"
  echo
done
for hook in scripts/examples.d/*.sh; do
  [ -f "$hook" ] || continue
  bash "$hook" "$bin" "$out"
done
echo "Outputs are in $out"
