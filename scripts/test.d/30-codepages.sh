#!/usr/bin/env bash
# The ANSI code page tables of the portable build against those of the
# Windows builds under Wine: every UTF-16 code unit to bytes, and every
# single byte and two-byte sequence back, for each code page
# (tools/codepages/codepage-dump). Needs the native preset and win64 and/or
# win32 in the run.
set -uo pipefail
cd "$(dirname "$0")/../.."
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "codepages: skipped, the portable tables come from the native preset, which is not in this run"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native"
if ! build/native/bin/codepage-dump "$work/native"; then
  echo "codepages: the portable dump failed"; exit 1
fi
status=0 ran=0
for p in win64 win32; do
  [[ "$presets" == *" $p "* ]] || continue
  if [ "$p" = win32 ] && ! bash scripts/can-run-win32; then
    echo "codepages: win32 skipped, this machine cannot run 32-bit programs under Wine"
    continue
  fi
  ran=$((ran + 1))
  mkdir -p "$work/$p"
  if ! scripts/wine-run "build/$p/bin/codepage-dump.exe" "Z:$(echo "$work/$p" | tr / '\\')"; then
    echo "codepages: the $p dump failed"; status=1; continue
  fi
  for table in "$work/native"/cp*.txt; do
    name=$(basename "$table" .txt)
    if cmp -s "$table" "$work/$p/$name.txt"; then
      echo "codepages: $p $name same tables"
    else
      echo "codepages: $p $name DIFFERENT (first lines: - $p, + portable)"
      diff "$work/$p/$name.txt" "$table" | grep '^[<>]' | head -n 10
      status=1
    fi
  done
done
[ "$ran" -gt 0 ] || echo "codepages: skipped, no Windows preset in this run"
exit $status
