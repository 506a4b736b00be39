#!/usr/bin/env bash
# The notes of the platform layer reach the user through qxcaps-query: with
# a code page this system cannot convert, the media names lose what is not
# ASCII, and the program says why once on standard error (the library keeps
# the note, the program prints it beside its own); the answers are those of
# any other code page but for the names. In a code page it can convert,
# nothing is said.
# Usage: query_notes_test.sh QXCAPS_QUERY DRIVER_DIR
set -euo pipefail
query=$1
export QX_DRIVER_DIR=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
note="code page 4711 cannot be converted on this system"

QX_ANSI_CODE_PAGE=4711 "$query" >"$work/out" 2>"$work/err" || fail "qxcaps-query failed: $(cat "$work/err")"
[ "$(grep -c "^qxcaps-query: $note" "$work/err")" = 1 ] || fail "the note once on standard error: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "nothing but the note on standard error: $(cat "$work/err")"

QX_ANSI_CODE_PAGE=1252 "$query" >"$work/out1252" 2>"$work/err" || fail "qxcaps-query in 1252 failed"
[ ! -s "$work/err" ] || fail "a note in code page 1252: $(cat "$work/err")"
# Only the names differ (the table's last columns).
diff <(cut -c1-110 "$work/out") <(cut -c1-110 "$work/out1252") >/dev/null ||
  fail "answers differ: $(diff "$work/out" "$work/out1252" | head -5)"
echo "notes: passed"
