#!/usr/bin/env bash
# The notes of the platform layer reach the user through qxtconv: a
# conversion in a code page this system cannot convert says so once on
# standard error (the library keeps the note, the program prints it), and
# writes the same bytes as before; so does the inspector's own conversion.
# Usage: notes_test.sh QXTCONV SOURCE_DIR
set -euo pipefail
qxtconv=$1
cd "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
note="code page 4711 cannot be converted on this system"

# A template in UTF-8 (with its byte-order mark) is read in the ANSI code page.
printf '\xef\xbb\xbf[Template]\r\nPrinterID=3237\r\nUnit=203\r\nTextNum=1\r\n[Text1]\r\nRect=0,0,100,40\r\nText=H\xc3\xa9llo\r\n' >"$work/label.ltx"

# The package path converts the template, then wraps the download file: two
# jobs inside the library, one note.
QX_ANSI_CODE_PAGE=4711 "$qxtconv" --driver-dir examples/driver ltx2qpk "$work/label.ltx" "$work/label.qpk" \
  >"$work/out" 2>"$work/err" || fail "the conversion failed: $(cat "$work/out" "$work/err")"
grep -q ": ok, last error 0" "$work/out" || fail "no result line: $(cat "$work/out")"
[ "$(grep -c "^qxtconv: $note" "$work/err")" = 1 ] || fail "the note once on standard error: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "nothing but the note on standard error: $(cat "$work/err")"

# In a code page it can convert, nothing is said.
QX_ANSI_CODE_PAGE=1252 "$qxtconv" --driver-dir examples/driver -q ltx2qpk "$work/label.ltx" "$work/1252.qpk" \
  2>"$work/err" || fail "the conversion in 1252 failed"
[ ! -s "$work/err" ] || fail "a note in code page 1252: $(cat "$work/err")"

# The inspector's own conversion: the text of a package made in 1252, read in
# the system code page (4711), twice.
QX_ANSI_CODE_PAGE=4711 "$qxtconv" inspect "$work/1252.qpk" "$work/1252.qpk" >"$work/out" 2>"$work/err" ||
  fail "the inspector failed"
[ "$(grep -c "^qxtconv: $note" "$work/err")" = 1 ] || fail "the inspector's note once: $(cat "$work/err")"
echo "notes: passed"
