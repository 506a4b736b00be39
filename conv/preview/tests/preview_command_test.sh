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
[ "$(cd "$work/all" && printf -- '%s ' *)" = "database-fields-1.png database-fields-2.png database-fields-3.png database-fields-4.png " ] ||
  fail "one picture per row: $(ls "$work/all")"
cmp -s "$work/row2.png" "$work/all/database-fields-2.png" || fail "--row 2 and the second picture of --all-rows differ"
! cmp -s "$work/all/database-fields-1.png" "$work/all/database-fields-2.png" || fail "rows 1 and 2 look the same"

# A download file is drawn as it is; its size follows --dpi and --scale.
run -q ltx2xb3 examples/templates/shelf-label.ltx "$work/shelf.xb3"
out=$("$qxtconv" preview "$work/shelf.xb3" "$work/shelf.png" --dpi 406 --scale 0.5)
case "$out" in *"512 x 497 pixels"*) ;; *) fail "size at 406 dpi, scale 0.5: $out" ;; esac

# A proof sheet: one PDF page per row, each the label's true size (the
# picture at the printer's 203 dpi has one pixel per dot), its text
# extractable on its own row's page.
run preview examples/templates/database-fields.ltx - --all-rows "$work/proof.pdf" >/dev/null
[ "$(pdfinfo "$work/proof.pdf" | awk '/^Pages:/ {print $2}')" = 4 ] || fail "pages of the proof sheet"
dots=$(run preview examples/templates/database-fields.ltx "$work/dots.png" | sed -n 's/.*: \([0-9]*\) x \([0-9]*\) pixels.*/\1 \2/p')
for page in 1 2 3 4; do
  got=$(pdfinfo -f $page -l $page "$work/proof.pdf" | sed -n 's/^Page *[0-9]* size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')
  echo "$dots $got" | awk '{ d1 = $3 - $1 * 72 / 203; d2 = $4 - $2 * 72 / 203; exit !(d1 * d1 < 1e-4 && d2 * d2 < 1e-4) }' ||
    fail "page $page is $got pts, the label $dots dots"
done
pdftotext -f 2 -l 2 "$work/proof.pdf" - | grep -q Pears || fail "row 2's name on page 2"
! pdftotext -f 1 -l 1 "$work/proof.pdf" - | grep -q Pears || fail "row 2's name on page 1"
pdftotext -f 3 -l 3 "$work/proof.pdf" - | grep -q 'Cherries "Premium"' || fail "row 3's name on page 3"

# A longer proof is drawn by several threads, each writing a part: the
# pages still come in row order.
mkdir "$work/many"
cp examples/templates/database-fields.ltx "$work/many/"
{ printf 'Code,Name,Price\r\n'; for i in $(seq 100); do printf '%d,Row %d,1\r\n' $((4006381000000 + i)) "$i"; done; } >"$work/many/products.csv"
run preview "$work/many/database-fields.ltx" - --all-rows "$work/many.pdf" >/dev/null
[ "$(pdfinfo "$work/many.pdf" | awk '/^Pages:/ {print $2}')" = 100 ] || fail "pages of the 100-row proof"
for page in 1 33 64 100; do
  [ "$(pdftotext -f $page -l $page "$work/many.pdf" - | head -1)" = "Row $page" ] || fail "page $page of the 100-row proof"
done

# A long run tells its progress on a terminal (here a pseudo-terminal).
tty=$(script -qec "$qxtconv --driver-dir examples/driver preview examples/templates/database-fields.ltx - --all-rows $work/tty.pdf" /dev/null)
case "$tty" in *"preview: 4 of 4 rows"*) ;; *) fail "progress on a terminal: $tty" ;; esac

# Writes that fail (files limited to 8 KiB, past which writing fails) leave
# the previous proof and pictures as they were, and nothing beside them.
limited() { (trap '' XFSZ; ulimit -f 8; set +e; run "$@" >/dev/null 2>&1; echo $?); }
cp "$work/proof.pdf" "$work/proof.keep"
cp -r "$work/all" "$work/all.keep"
[ "$(limited preview examples/templates/database-fields.ltx - --all-rows "$work/proof.pdf")" = 1 ] ||
  fail "a proof past the limit"
cmp -s "$work/proof.pdf" "$work/proof.keep" || fail "a failed proof changed the previous one"
[ "$(limited preview examples/templates/database-fields.ltx - --all-rows "$work/all")" = 1 ] ||
  fail "pictures past the limit"
diff -r "$work/all" "$work/all.keep" >/dev/null || fail "failed pictures changed the previous ones: $(ls -A "$work/all")"
[ -z "$(find "$work" -maxdepth 1 -name '*qxtmp*')" ] || fail "a failed write left a temporary file: $(ls -A "$work")"

# One template to one page, Japanese text included; every example draws.
QX_ANSI_CODE_PAGE=932 run --mode 1 preview examples/templates/kana-utf8-mode1.ltx "$work/kana.pdf" >/dev/null
[ "$(pdftotext "$work/kana.pdf" - | tr -d '\n\f')" = "宛名 ラベル ガ ABC" ] || fail "Japanese text of the PDF"
for t in examples/templates/*.ltx; do
  run preview "$t" "$work/one.pdf" >/dev/null 2>&1 || fail "PDF of $t"
  [ "$(pdfinfo "$work/one.pdf" | awk '/^Pages:/ {print $2}')" = 1 ] || fail "pages of $t"
done

# A character no font has (private use, in a UTF-8 database) is drawn and
# named in a warning, once per object.
cp examples/templates/database-fields.ltx "$work/pua.ltx"
printf 'Code,Name,Price\r\n1,A\xee\x80\x80B\xee\x80\x81,2\r\n' >"$work/products.csv"
warn=$(QX_ANSI_CODE_PAGE=65001 run preview "$work/pua.ltx" "$work/pua.png" 2>&1 >/dev/null)
[ "$warn" = "qxtconv: $work/pua.ltx: object \"Name1\": 2 characters no installed font can show, the first U+E000" ] ||
  fail "warning: $warn"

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
