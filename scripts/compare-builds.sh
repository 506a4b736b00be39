#!/usr/bin/env bash
# Converts every example with the portable build and with the Windows
# builds (under Wine) and checks that the libraries wrote the same bytes.
# Usage: scripts/compare-builds.sh NATIVE_BIN WINDOWS_BIN...
#
# Every job must succeed in every build and write its file, and the files
# must hold the same bytes; or the job is one of the refusals listed in
# `refused` below and must fail in every build with the same exit status and
# write nothing. A job that fails in both builds is no match: a conversion
# broken in shared code fails here. Each Wine program runs under the limit
# of scripts/limits.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
native=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

source scripts/example-jobs.sh
source scripts/limits.sh

# Examples the converter refuses by design ("COMMAND SOURCE" of
# example_jobs), with the reason.
declare -A refused=()

# Same bytes, except where a database body holds the time of conversion
# (body offsets 6-13) and the header checksum that covers it.
same_bytes() {
  local cmd=$1 a=$2 b=$3 s=0
  if [ "$cmd" != csv2xb3 ]; then cmp -s "$a" "$b"; return; fi
  [ "$(stat -c %s "$a")" = "$(stat -c %s "$b")" ] || return 1
  # cmp exits 1 when the files differ at all (they do, in the time), 2 when
  # it cannot read them: only the places outside the time and checksum
  # count.
  cmp -l "$a" "$b" >"$work/places" || s=$?
  [ "$s" -le 1 ] || return 1
  [ -z "$(awk '$1 != 15 && $1 != 16 && ($1 < 135 || $1 > 142)' "$work/places")" ]
}

# The exit status of each job in each build, and its error output.
mkdir -p "$work/native"
while read -r cmd src mode name; do
  s=0
  "$native/qxtconv" -q --driver-dir examples/driver --mode "$mode" "$cmd" "$src" "$work/native/$name" \
    >"$work/native/$name.err" 2>&1 || s=$?
  echo "$s" >"$work/native/$name.status"
done < <(example_jobs)

for winbin in "$@"; do
  label=$(basename "$(dirname "$winbin")")
  out=$work/$label
  mkdir -p "$out"
  # The Windows library reads the model data from the spooler's driver folder.
  scripts/wine-driver-dir "$(dirname "$winbin")" >/dev/null
  while read -r cmd src mode name; do
    s=0
    bounded "$QX_LIMIT_WINE" scripts/wine-run "$winbin/qxtconv.exe" -q --mode "$mode" "$cmd" "$src" "$out/$name" \
      >"$out/$name.err" 2>&1 || s=$?
    ns=$(cat "$work/native/$name.status")
    why=${refused["$cmd $src"]:-}
    if [ -n "$why" ]; then
      # A refusal: the same failure everywhere, no file.
      if [ "$ns" != 0 ] && [ "$s" = "$ns" ] && [ ! -e "$work/native/$name" ] && [ ! -e "$out/$name" ]; then
        echo "same refusal: $label $cmd $src (status $s: $why)"
      else
        echo "DIFFERENT: $label $cmd $src: expected refused ($why); status $ns portable, $s $label;" \
          "file written: $([ -e "$work/native/$name" ] && echo portable) $([ -e "$out/$name" ] && echo "$label")"
        status=1
      fi
    elif [ "$ns" != 0 ] || [ "$s" != 0 ]; then
      echo "FAILED: $label $cmd $src: status $ns portable ($(head -c 300 "$work/native/$name.err")), $s $label ($(tr -d '\r' <"$out/$name.err" | head -c 300))"
      status=1
    elif [ ! -f "$work/native/$name" ] || [ ! -f "$out/$name" ]; then
      echo "FAILED: $label $cmd $src: succeeded without writing $name (portable: $([ -f "$work/native/$name" ] && echo yes || echo no), $label: $([ -f "$out/$name" ] && echo yes || echo no))"
      status=1
    elif same_bytes "$cmd" "$work/native/$name" "$out/$name"; then
      echo "same bytes: $label $cmd $src"
    else
      echo "DIFFERENT: $label $cmd $src"
      status=1
    fi
  done < <(example_jobs)
done
exit $status
