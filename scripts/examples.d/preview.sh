#!/usr/bin/env bash
# Label previews: a PNG picture of every example template, converted through
# the library and drawn as the printer would print it (the database-bound
# template shows the first row of its CSV file), and a PDF proof sheet of
# the database example with one page per row. The Japanese templates convert
# in character mode 1 and the ANSI code page 932, as on a Japanese system.
# Called by scripts/examples.sh with the build's bin folder and the output folder.
set -euo pipefail
bin=$1
out=$2/preview
if ! "$bin/qxtconv" --help | grep -q '^  preview '; then
  echo "=== qxtconv preview: not in this build (needs cairo, pango and zint)"
  exit 0
fi
mkdir -p "$out"
# A picture that fails is reported and the rest still drawn; the script
# fails at the end.
failed=0
echo "=== qxtconv preview: a picture of every example template"
echo "    (Japanese templates, names with mode1: character mode 1, ANSI code page 932)"
for t in examples/templates/*.ltx; do
  name=$(basename "$t" .ltx)
  case "$name" in
    *mode1*) QX_ANSI_CODE_PAGE=932 "$bin/qxtconv" --driver-dir examples/driver --mode 1 preview "$t" "$out/$name.png" ||
      failed=1 ;;
    *) "$bin/qxtconv" --driver-dir examples/driver --mode 0 preview "$t" "$out/$name.png" || failed=1 ;;
  esac
done
echo "=== qxtconv preview: a PDF proof sheet of the database example, one page per row"
"$bin/qxtconv" --driver-dir examples/driver preview examples/templates/database-fields.ltx - \
  --all-rows "$out/database-fields.pdf" || failed=1
echo "Preview pictures are in $out"
echo
exit $failed
