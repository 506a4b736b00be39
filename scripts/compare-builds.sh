#!/usr/bin/env bash
# Converts every example with the portable build and with the Windows
# builds (under Wine) and checks that the libraries wrote the same bytes.
# Usage: scripts/compare-builds.sh NATIVE_BIN WINDOWS_BIN...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
native=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The conversions of the examples: "command source [mode]" per line.
jobs() {
  for t in examples/templates/*.ltx; do
    case "$t" in *mode1*) echo "ltx2xb3 $t 1" ;; *) echo "ltx2xb3 $t 0" ;; esac
  done
  for f in examples/databases/*.csv; do [ -f "$f" ] && echo "csv2xb3 $f 0"; done
  for f in examples/bitmaps/*.bmp; do [ -f "$f" ] && echo "bmp2xb3 $f 0"; done
  for f in examples/messages/*.qms; do [ -f "$f" ] && echo "qms2xb3 $f 0"; done
  for t in examples/templates/*.ltx; do
    case "$t" in *mode1*) ;; *) echo "ltx2qpk $t 0" ;; esac
  done
  return 0
}

mkdir -p "$work/native"
while read -r cmd src mode; do
  name=$(basename "$src").$cmd
  "$native/qxtconv" -q --driver-dir examples/driver --mode "$mode" "$cmd" "$src" "$work/native/$name" >/dev/null || true
done < <(jobs)

for winbin in "$@"; do
  label=$(basename "$(dirname "$winbin")")
  out=$work/$label
  mkdir -p "$out"
  # The Windows library reads the model data from the spooler's driver folder.
  driver_dir=$(scripts/wine-run "$winbin/qxtconv.exe" driver-dir | tr -d '\r')
  unix_dir=$(WINEPREFIX=$(cd "$(dirname "$winbin")" && pwd)/wineprefix WINEDEBUG=-all winepath -u "$driver_dir" 2>/dev/null)
  mkdir -p "$unix_dir/3"
  cp examples/driver/QXm3237a.bin "$unix_dir/"
  cp examples/driver/3/QXm3237.bin "$unix_dir/3/"
  while read -r cmd src mode; do
    name=$(basename "$src").$cmd
    scripts/wine-run "$winbin/qxtconv.exe" -q --mode "$mode" "$cmd" "$src" "$out/$name" >/dev/null || true
    if [ ! -f "$work/native/$name" ] && [ ! -f "$out/$name" ]; then continue; fi
    if cmp -s "$work/native/$name" "$out/$name"; then
      echo "same bytes: $label $cmd $src"
    else
      echo "DIFFERENT: $label $cmd $src"
      status=1
    fi
  done < <(jobs)
done
exit $status
