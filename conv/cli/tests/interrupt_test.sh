#!/usr/bin/env bash
# Ctrl+C (SIGINT) and SIGTERM during qxtconv's work: a conversion, a PNG
# picture, one picture per row and a PDF proof, after 0, 1 and many rows and
# just before the proof is written. Each run ends with status 130 and the
# "interrupted" line, leaves no temporary file beside the outputs and
# nothing in its temporary folder, and an output it had not finished keeps
# its old contents. The points are certain: the test build of the program
# waits at the named point, tells so through a file, and the signal is sent
# then. A row whose drawing throws fails alone; the other rows finish.
# Usage: interrupt_test.sh QXTCONV_TESTPOINTS QXTCONV SOURCE_DIR
set -u
hooked=$1 qxtconv=$2
cd "$3" || exit 1
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A template bound to a database of N rows, in a folder of its own.
template() {  # folder rows
  mkdir -p "$1"
  cp examples/templates/database-fields.ltx "$1/"
  { printf 'Code,Name,Price\r\n'
    for i in $(seq "$2"); do printf '%d,Row %d,1\r\n' $((4006381000000 + i)) "$i"; done; } >"$1/products.csv"
}
template "$work/t20" 20
template "$work/t100" 100

# Runs the test build until it reaches POINT, sends SIGNAL, and checks the
# end: status 130, the interrupted line, an empty temporary folder and no
# temporary twin in OUTDIR.
interrupt() {  # point signal outdir args...
  local point=$1 signal=$2 outdir=$3
  shift 3
  rm -rf "$work/tmp" "$work/ready"
  mkdir -p "$work/tmp" "$outdir"
  TMPDIR=$work/tmp QX_TEST_POINT=$point QX_TEST_READY=$work/ready \
    "$hooked" --driver-dir examples/driver "$@" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 600); do [ -e "$work/ready" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  [ -e "$work/ready" ] || fail "$point: never reached: $(cat "$work/err")"
  kill "-$signal" "$pid"
  local status
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "$point: still running a minute after SIG$signal"
  wait "$pid"
  status=$?
  pid=
  [ "$status" = 130 ] || fail "$point ($*): status $status: $(cat "$work/err")"
  grep -q '^qxtconv: interrupted: ' "$work/err" || fail "$point: no interrupted line: $(cat "$work/err")"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$point: left in the temporary folder: $(ls -A "$work/tmp")"
  [ -z "$(find "$outdir" -name '.*qxtmp-*')" ] || fail "$point: temporary twin left: $(ls -A "$outdir")"
}

old() { printf 'OLD' >"$1"; }
is_old() { [ "$(cat "$1")" = OLD ] || fail "$2: the old output was changed"; }

# A plain conversion: stopped before the library writes anything.
mkdir -p "$work/o"
old "$work/o/label.xb3"
for sig in INT TERM; do
  interrupt convert "$sig" "$work/o" ltx2xb3 examples/templates/shelf-label.ltx "$work/o/label.xb3"
  is_old "$work/o/label.xb3" "ltx2xb3 ($sig)"
done

# One picture, one PDF page: stopped while the template is converted into
# the scratch folder.
old "$work/o/one.png"
interrupt convert INT "$work/o" preview examples/templates/shelf-label.ltx "$work/o/one.png"
is_old "$work/o/one.png" "preview PNG"
old "$work/o/one.pdf"
interrupt convert INT "$work/o" preview examples/templates/shelf-label.ltx "$work/o/one.pdf"
is_old "$work/o/one.pdf" "preview PDF"

# PDF proofs: after 0, 1 and many rows, and once every row is drawn. The
# old proof stays as it was every time.
for case in "t20 pdf-row:0" "t20 pdf-row:1" "t20 pdf-row:12" "t100 pdf-row:60" "t20 pdf-write"; do
  read -r t point <<<"$case"
  old "$work/o/proof.pdf"
  interrupt "$point" INT "$work/o" preview "$work/$t/database-fields.ltx" - --all-rows "$work/o/proof.pdf"
  is_old "$work/o/proof.pdf" "proof $case"
  grep -q 'no PDF written' "$work/err" || fail "proof $case: $(cat "$work/err")"
done

# One picture per row: after 0 and 1 rows (the first row is drawn alone,
# so exactly that many are written) and many (other threads may go on
# drawing until the interrupt). The pictures written are whole.
for point in png-row:0 png-row:1 png-row:7; do
  rm -rf "$work/png"
  interrupt "$point" INT "$work/png" preview "$work/t20/database-fields.ltx" - --all-rows "$work/png"
  n=${point#png-row:}
  count=$(find "$work/png" -name 'database-fields-*.png' | wc -l)
  if [ "$n" -le 1 ]; then [ "$count" = "$n" ]; else [ "$count" -ge "$n" ]; fi || fail "$point: $count pictures"
  grep -q "^qxtconv: interrupted: $count of 20 pictures were written" "$work/err" ||
    fail "$point: $(cat "$work/err")"
  for f in "$work"/png/*.png; do
    [ -e "$f" ] || continue
    [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$point: $f is not whole"
  done
done

# A row whose drawing throws (the test build throws at the point named):
# that row fails with its message, the others are drawn; a proof is not
# written, the old one stays.
rm -rf "$work/png" "$work/tmp"
mkdir -p "$work/tmp"
status=$(TMPDIR=$work/tmp QX_TEST_THROW=png-draw:3 "$hooked" --driver-dir examples/driver preview \
  "$work/t20/database-fields.ltx" - --all-rows "$work/png" 2>"$work/err" >/dev/null; echo $?)
[ "$status" = 1 ] || fail "throwing row: status $status: $(cat "$work/err")"
grep -q '^qxtconv: row 3: internal error: test fault at png-draw' "$work/err" || fail "throwing row: $(cat "$work/err")"
{ [ "$(find "$work/png" -name '*.png' | wc -l)" = 19 ] && [ ! -e "$work/png/database-fields-03.png" ]; } ||
  fail "throwing row: $(ls "$work/png")"
old "$work/o/proof.pdf"
status=$(TMPDIR=$work/tmp QX_TEST_THROW=pdf-draw:5 "$hooked" --driver-dir examples/driver preview \
  "$work/t100/database-fields.ltx" - --all-rows "$work/o/proof.pdf" 2>"$work/err" >/dev/null; echo $?)
[ "$status" = 1 ] || fail "throwing proof row: status $status: $(cat "$work/err")"
{ grep -q '^qxtconv: row 5: internal error: test fault at pdf-draw' "$work/err" &&
  grep -q 'no PDF written' "$work/err"; } ||
  fail "throwing proof row: $(cat "$work/err")"
is_old "$work/o/proof.pdf" "throwing proof row"
{ [ -z "$(ls -A "$work/tmp")" ] && [ -z "$(find "$work/o" -name '.*qxtmp-*')" ]; } || fail "throwing rows left files"

# The shipped program takes the same handler: without a test point it runs
# to its end as before.
[ "$("$qxtconv" --driver-dir examples/driver -q ltx2xb3 examples/templates/shelf-label.ltx "$work/o/label.xb3"; echo $?)" = 0 ] ||
  fail "plain conversion"
echo "qxtconv interrupts: passed"
