#!/usr/bin/env bash
# Label previews: a PNG picture of every example template, converted through
# the library and drawn as the printer would print it (the database-bound
# template shows the first row of its CSV file).
# Called by scripts/examples.sh with the build's bin folder and the output folder.
set -euo pipefail
bin=$1
out=$2/preview
if ! "$bin/qxtconv" --help | grep -q '^  preview '; then
  echo "=== qxtconv preview: not in this build (needs cairo, pango and zint)"
  exit 0
fi
mkdir -p "$out"
echo "=== qxtconv preview: a picture of every example template"
for t in examples/templates/*.ltx; do
  name=$(basename "$t" .ltx)
  mode=0
  case "$name" in *mode1*) mode=1 ;; esac
  "$bin/qxtconv" --driver-dir examples/driver --mode "$mode" preview "$t" "$out/$name.png" || true
done
echo "Preview pictures are in $out"
echo
