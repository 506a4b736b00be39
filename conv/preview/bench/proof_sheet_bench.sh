#!/usr/bin/env bash
# How well a PDF proof of many rows uses two cores: CPU time over wall time
# of `qxtconv preview --all-rows OUT.pdf` for the database example with
# ROWS rows, pinned to the two least busy cores. Several builds are run in
# turns, so that each sees the same machine; each run also gives the share
# of the two cores' time spent waiting for the disk, and the file's size.
# Usage: proof_sheet_bench.sh [-n RUNS] [-r ROWS] NAME=QXTCONV... (run from the source tree)
# Needs GNU time (Debian `time`) and taskset.
set -euo pipefail
runs=8 rows=1000
while getopts n:r: o; do
  case $o in
    n) runs=$OPTARG ;;
    r) rows=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-n RUNS] [-r ROWS] NAME=QXTCONV..." >&2; exit 2; }
if [ ! -x /usr/bin/time ] || ! command -v taskset >/dev/null; then
  echo "$0: needs /usr/bin/time (Debian time) and taskset" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp examples/templates/database-fields.ltx "$work/"
{
  printf 'Code,Name,Price,Origin\r\n'
  for i in $(seq "$rows"); do printf '%d,Row %d of the proof,%d.%02d,"Farm %d, Region %d"\r\n' \
    $((4006381000000 + i)) "$i" $((i % 50)) $((i % 100)) "$i" $((i % 7)); done
} >"$work/products.csv"

# Idle (idle + iowait) and iowait ticks of each core, as "core idle iowait total".
ticks() { awk '/^cpu[0-9]/ { t = 0; for (i = 2; i <= NF; i++) t += $i; print substr($1, 4), $5 + $6, $6, t }' /proc/stat | sort; }
ticks >"$work/t0"
sleep 2
ticks >"$work/t1"
cores=$(join "$work/t0" "$work/t1" | awk '{ print ($5 - $2) / ($7 - $4), $1 }' | sort -rn | head -2 | awk '{ print $2 }' | paste -sd,)
echo "rows: $rows; runs: $runs each, in turns; cores: $cores"

: >"$work/results"
for ((run = 1; run <= runs; run++)); do
  for build in "$@"; do
    name=${build%%=*} qxtconv=${build#*=}
    rm -f "$work/proof.pdf"
    ticks >"$work/before"
    taskset -c "$cores" /usr/bin/time -f '%e %U %S' -o "$work/time" \
      "$qxtconv" --driver-dir examples/driver preview "$work/database-fields.ltx" - --all-rows "$work/proof.pdf" >/dev/null
    ticks >"$work/after"
    # The two cores' iowait, as a share of their time during the run.
    wait=$(join "$work/before" "$work/after" | awk -v c=",$cores," 'index(c, "," $1 ",") {
      w += $6 - $3; t += $7 - $4 } END { printf "%.1f", (t > 0 ? 100 * w / t : 0) }')
    read -r wall user sys <"$work/time"
    size=$(stat -c %s "$work/proof.pdf")
    echo "$name $wall $user $sys $wait $size" | awk '{ printf "%-10s wall %6.2f s  cpu %6.2f s  cpu/wall %.3f  iowait %s%%  %d bytes\n",
      $1, $2, $3 + $4, ($3 + $4) / $2, $5, $6 }' | tee -a "$work/results"
  done
done

echo "medians (spread: least to most):"
# The middle of a column of numbers, then its least and most.
spread() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "%.3f (%.3f to %.3f)", NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2, v[1], v[NR] }'; }
for build in "$@"; do
  name=${build%%=*}
  col() { awk -v n="$name" -v f="$1" '$1 == n { print $f + 0 }' "$work/results" | spread; }
  echo "$name: cpu/wall $(col 9); wall $(col 3) s; cpu $(col 6) s; iowait $(col 11) %; size $(col 12) bytes"
done
