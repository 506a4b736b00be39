#!/usr/bin/env bash
# The preview command of qxtconv: templates converted through the library,
# database rows, one picture per row, download files, and the refusals.
# Usage: preview_command_test.sh QXTCONV SOURCE_DIR
set -euo pipefail
qxtconv=$1
cd "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
run() { "$qxtconv" --driver-dir examples/driver "$@"; }

run preview examples/templates/database-fields.ltx "$work/row2.png" --row 2 >/dev/null
run preview examples/templates/database-fields.ltx "$work/row3.png" --row 3 --border >/dev/null
run preview examples/templates/database-fields.ltx - --all-rows "$work/all" >/dev/null
[ "$(ls "$work/all" | tr '\n' ' ')" = "database-fields-1.png database-fields-2.png database-fields-3.png database-fields-4.png " ] ||
  fail "one picture per row: $(ls "$work/all")"
cmp -s "$work/row2.png" "$work/all/database-fields-2.png" || fail "--row 2 and the second picture of --all-rows differ"
! cmp -s "$work/all/database-fields-1.png" "$work/all/database-fields-2.png" || fail "rows 1 and 2 look the same"

# A download file is drawn as it is; its size follows --dpi and --scale.
run -q ltx2xb3 examples/templates/shelf-label.ltx "$work/shelf.xb3"
out=$("$qxtconv" preview "$work/shelf.xb3" "$work/shelf.png" --dpi 406 --scale 0.5)
case "$out" in *"512 x 497 pixels"*) ;; *) fail "size at 406 dpi, scale 0.5: $out" ;; esac

# Refusals: exit 1 for files and rows that are not there, 2 for usage.
status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
[ "$(status run preview examples/templates/database-fields.ltx "$work/x.png" --row 9)" = 1 ] || fail "row 9"
[ "$(status run -q csv2xb3 examples/templates/products.csv "$work/db.xb3")" = 0 ] || fail "csv2xb3"
[ "$(status "$qxtconv" preview "$work/db.xb3" "$work/x.png")" = 1 ] || fail "a database download file"
[ "$(status "$qxtconv" preview "$work/missing.xb3" "$work/x.png")" = 1 ] || fail "a missing file"
[ "$(status "$qxtconv" preview "$work/shelf.xb3" "$work/x.png" --row 1)" = 2 ] || fail "--row for a download file"
[ "$(status "$qxtconv" preview "$work/shelf.xb3" "$work/x.png" --dpi 0)" = 2 ] || fail "--dpi 0"
[ "$(status "$qxtconv" preview "$work/shelf.xb3")" = 2 ] || fail "no output"
[ ! -e "$work/x.png" ] || fail "a refused preview wrote a picture"
echo "preview command: all passed"
