#!/usr/bin/env bash
# End-to-end run of the Windows qxdevset-cli under Wine against the printer
# simulator: the simulator (portable build) listens on a loopback TCP port,
# a printer of our own making is added to Wine's spooler on port USB001, and
# the stand-in qxportio.dll carries the port calls to the simulator.
#
# Usage: tools/simulator/wine-e2e.sh PORTABLE_BUILD WINDOWS_BUILD
#   e.g. tools/simulator/wine-e2e.sh build/native build/win64
# Exits 0 when read, apply and verify succeed and the printer holds the values,
# and an apply to three printers at once reports each (one of them silent).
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
"$wine_run" ./qxdevset-cli.exe list
"$wine_run" ./qxdevset-cli.exe get -p "QX-7100 Wine"
"$wine_run" ./qxdevset-cli.exe apply -p "QX-7100 Wine" --auto-off "4 hours" --position +1
out=$("$wine_run" ./qxdevset-cli.exe get -p "QX-7100 Wine")
echo "$out"
grep -q "4 hours" <<<"$out" && grep -q "+1" <<<"$out"
echo "recorded $(stat -c %s "$work/record.bin") bytes at the simulator"

# Three printers at once: a second simulator, and one that is switched off.
# The healthy two take the values, the silent one fails alone; one JSON document.
start_more() {  # index, simulator options...
  local i=$1
  shift
  "$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --endpoint-file "$work/endpoint$i" "$@" \
    >"$work/sim$i.log" 2>&1 &
  more+=($!)
  for _ in $(seq 50); do [ -s "$work/endpoint$i" ] && break; sleep 0.1; done
}
more=()
trap 'kill $sim "${more[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
start_more 2
start_more 3 --off
export QX_PORTIO_MAP="USB001=$(cat "$work/endpoint");USB002=$(cat "$work/endpoint2");USB003=$(cat "$work/endpoint3")"
"$wine_run" ./qxsim-addprinter.exe "QX-7100 Wine 2" QX-7100 USB002
"$wine_run" ./qxsim-addprinter.exe "QX-7100 Wine Off" QX-7100 USB003
status=0
"$wine_run" ./qxdevset-cli.exe apply -p "QX-7100 Wine" -p "QX-7100 Wine 2" -p "QX-7100 Wine Off" \
  --auto-off "2 hours" --json >"$work/fleet.json" || status=$?
cat "$work/fleet.json"
[ "$status" = 1 ]
jq -e '.summary.succeeded == 2 and .summary.failed == 1
       and ([.printers[] | select(.ok) | .values.AutoOff] == ["2 hours", "2 hours"])
       and (.printers[2].id == 5008)' "$work/fleet.json" >/dev/null
grep -q '^AutoOff=2' qxdevset_QX-7100.ini
[ -f qxdevset_QX-7100.ini.lock ]
echo "wine end-to-end: passed"
