#!/usr/bin/env bash
# End-to-end run of the Windows qxdevset-cli under Wine against the printer
# simulator: the simulator (portable build) listens on a loopback TCP port,
# a printer of our own making is added to Wine's spooler on port USB001, and
# the stand-in qxportio.dll carries the port calls to the simulator.
#
# Usage: tools/simulator/wine-e2e.sh PORTABLE_BUILD WINDOWS_BUILD
#   e.g. tools/simulator/wine-e2e.sh build/native build/win64
# Exits 0 when read, apply and verify succeed and the printer holds the values.
set -euo pipefail
native=$(cd "$1" && pwd)/bin
win=$(cd "$2" && pwd)/bin
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

"$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --record "$work/record.bin" \
  --endpoint-file "$work/endpoint" >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -s "$work/endpoint" ] && break; sleep 0.1; done
export QX_PORTIO_MAP="USB001=$(cat "$work/endpoint")"
cd "$win"
"$wine_run" ./qxsim-addprinter.exe "QX-7100 Wine" QX-7100 USB001
# QX_WINE_E2E_SUBSET=1 (x86 under emulation, a minute per Wine process):
# only the apply and the read after it, which cover what list and the first
# read do.
if [ "${QX_WINE_E2E_SUBSET:-0}" != 1 ]; then
  "$wine_run" ./qxdevset-cli.exe list
  "$wine_run" ./qxdevset-cli.exe get -p "QX-7100 Wine"
fi
"$wine_run" ./qxdevset-cli.exe apply -p "QX-7100 Wine" --auto-off "4 hours" --position +1
out=$("$wine_run" ./qxdevset-cli.exe get -p "QX-7100 Wine")
echo "$out"
grep -q "4 hours" <<<"$out" && grep -q "+1" <<<"$out"
echo "recorded $(stat -c %s "$work/record.bin") bytes at the simulator"
echo "wine end-to-end: passed"
