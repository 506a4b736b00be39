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

echo "=== qxtconv: conversions of the examples (driver folder examples/driver)"
echo "    Japanese examples (names with kana or mode1): character mode 1, ANSI code page 932"
source scripts/example-jobs.sh
# A job that fails is reported and the rest still run; the script fails at
# the end.
failed=()
while read -r cmd src mode output; do
  # The Japanese sources are Shift-JIS, or UTF-8 read in the ANSI code page:
  # they convert as on a Japanese system.
  case "$src" in
    *kana* | *mode1*) QX_ANSI_CODE_PAGE=932 "$bin/qxtconv" --driver-dir examples/driver --mode 1 "$cmd" "$src" "$out/$output" ||
      failed+=("qxtconv $cmd $src") ;;
    *) "$bin/qxtconv" --driver-dir examples/driver --mode "$mode" "$cmd" "$src" "$out/$output" || failed+=("qxtconv $cmd $src") ;;
  esac
done < <(example_jobs)
# A package of a download file made above.
"$bin/qxtconv" xb32qpk "$out/shelf-label.xb3" "$out/shelf-label-from-xb3.qpk" || failed+=("qxtconv xb32qpk")
echo
for f in "$out"/*.xb3 "$out"/*.qpk; do
  "$bin/qxtconv" inspect "$f"
  echo
done
for hook in scripts/examples.d/*.sh; do
  [ -f "$hook" ] || continue
  bash "$hook" "$bin" "$out" || failed+=("$hook")
done
echo "Outputs are in $out"
if [ ${#failed[@]} -gt 0 ]; then
  echo "These failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
