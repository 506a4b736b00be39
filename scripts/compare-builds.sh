#!/usr/bin/env bash
# Converts every example with the portable build and with the Windows
# builds (under Wine) and checks that the libraries wrote the same bytes.
# Usage: scripts/compare-builds.sh NATIVE_BIN WINDOWS_BIN...
set -euo pipefail
cd "$(dirname "$0")/.."
native=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

source scripts/example-jobs.sh

# Same bytes, except where a database body holds the time of conversion
# (body offsets 6-13) and the header checksum that covers it.
same_bytes() {
  local cmd=$1 a=$2 b=$3
  if [ "$cmd" != csv2xb3 ]; then cmp -s "$a" "$b"; return; fi
  [ "$(stat -c %s "$a")" = "$(stat -c %s "$b")" ] || return 1
  ! cmp -l "$a" "$b" | awk '$1 != 15 && $1 != 16 && ($1 < 135 || $1 > 142)' | grep -q .
}

mkdir -p "$work/native"
while read -r cmd src mode name; do
  "$native/qxtconv" -q --driver-dir examples/driver --mode "$mode" "$cmd" "$src" "$work/native/$name" >/dev/null || true
done < <(example_jobs)

for winbin in "$@"; do
  label=$(basename "$(dirname "$winbin")")
  out=$work/$label
  mkdir -p "$out"
  # The Windows library reads the model data from the spooler's driver folder.
  scripts/wine-driver-dir "$(dirname "$winbin")" >/dev/null
  while read -r cmd src mode name; do
    scripts/wine-run "$winbin/qxtconv.exe" -q --mode "$mode" "$cmd" "$src" "$out/$name" >/dev/null || true
    if [ ! -f "$work/native/$name" ] && [ ! -f "$out/$name" ]; then continue; fi
    if [ -f "$work/native/$name" ] && [ -f "$out/$name" ] && same_bytes "$cmd" "$work/native/$name" "$out/$name"; then
      echo "same bytes: $label $cmd $src"
    else
      echo "DIFFERENT: $label $cmd $src"
      status=1
    fi
  done < <(example_jobs)
done
exit $status
