#!/usr/bin/env bash
# The ANSI code page tables of the portable build against those of the
# Windows builds under Wine: every UTF-16 code unit to bytes, and every
# single byte and two-byte sequence back, for each code page
# (tools/codepages/codepage-dump), then conversions of Japanese text in code
# page 932. Needs the native preset and win64 and/or win32 in the run.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "codepages: skipped, the portable tables come from the native preset, which is not in this run"
  exit 77
fi
source scripts/windows-presets.sh
windows_presets codepages "$@" || exit 77
# Each Wine program under the limit of scripts/limits.sh.
source scripts/limits.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native"
if ! build/native/bin/codepage-dump "$work/native"; then
  echo "codepages: the portable dump failed"; exit 1
fi
status=0
for p in "${windows[@]}"; do
  mkdir -p "$work/$p"
  if ! bounded "$QX_LIMIT_WINE" scripts/wine-run "build/$p/bin/codepage-dump.exe" "Z:${work//\//\\}\\$p"; then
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
  # Conversions in code page 932: the portable build told by a host
  # description, the Windows build by a Japanese locale under Wine.
  if ! bounded "$QX_LIMIT_WINE" scripts/wine-driver-dir "build/$p" >/dev/null; then
    echo "codepages: $p: the model data cannot be put into the spooler's driver folder"; status=1; continue
  fi
  printf '[Host]\nAnsiCodePage=932\n' > "$work/host-932.ini"
  jobs=("ltx2xb3 examples/templates/kana-mode1.ltx" "ltx2xb3 examples/templates/kana-utf8-mode1.ltx"
        "qms2xb3 examples/messages/kana-utf8.qms")
  for job in "${jobs[@]}"; do
    read -r cmd src <<<"$job"
    name=$(basename "$src")
    if ! QX_HOST=$work/host-932.ini build/native/bin/qxtconv -q --driver-dir examples/driver --mode 1 "$cmd" "$src" \
      "$work/native-$name.xb3" >/dev/null 2>"$work/err"; then
      echo "codepages: the portable conversion failed: $job: $(cat "$work/err")"; status=1; continue
    fi
    if ! LC_ALL=ja_JP.UTF-8 bounded "$QX_LIMIT_WINE" scripts/wine-run "build/$p/bin/qxtconv.exe" -q --mode 1 "$cmd" "$src" \
      "$work/$p-$name.xb3" >/dev/null 2>"$work/err"; then
      echo "codepages: the $p conversion failed: $job: $(tr -d '\r' <"$work/err")"; status=1; continue
    fi
    # A message file's header holds the time of conversion: bodies only.
    skip=1
    if [ "$cmd" = qms2xb3 ]; then skip=129; fi
    if cmp -s <(tail -c +$skip "$work/native-$name.xb3") <(tail -c +$skip "$work/$p-$name.xb3"); then
      echo "codepages: $p code page 932 same bytes: $job"
    else
      echo "codepages: $p code page 932 DIFFERENT: $job"; status=1
    fi
  done
done
exit $status
