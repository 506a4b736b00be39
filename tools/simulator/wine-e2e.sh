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
#
# Every check is an explicit test that fails the script (no `&&` list, whose
# failing first part set -e would let pass), and every Wine program runs under
# the limit of scripts/limits.sh.
set -euo pipefail
native=$(cd "$1" && pwd)/bin
win=$(cd "$2" && pwd)/bin
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
wine_run=$scripts/wine-run
# shellcheck source=scripts/limits.sh
source "$scripts/limits.sh"
work=$(mktemp -d)
sim=
more=()
trap 'kill $sim "${more[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "wine end-to-end: FAIL: $*"; exit 1; }
# A Windows program of the build under Wine, bounded.
run_win() { bounded "$QX_LIMIT_WINE" "$wine_run" "$@"; }
# wait_endpoint FILE: the simulator wrote its address (within 5 s).
wait_endpoint() {
  for _ in $(seq 50); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "the simulator wrote no address to $1"
}

"$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --record "$work/record.bin" \
  --endpoint-file "$work/endpoint" >"$work/sim.log" 2>&1 &
sim=$!
wait_endpoint "$work/endpoint"
QX_PORTIO_MAP="USB001=$(cat "$work/endpoint")"
export QX_PORTIO_MAP
cd "$win"
run_win ./qxsim-addprinter.exe "QX-7100 Wine" QX-7100 USB001
run_win ./qxdevset-cli.exe list
run_win ./qxdevset-cli.exe get -p "QX-7100 Wine"
run_win ./qxdevset-cli.exe apply -p "QX-7100 Wine" --auto-off "4 hours" --position +1
out=$(run_win ./qxdevset-cli.exe get -p "QX-7100 Wine" | tr -d '\r')
echo "$out"
# The whole line of each value: "+1" alone would also match "+10" or "+12".
grep -qx "AutoOff: 4 hours" <<<"$out" || fail "the printer does not hold auto power-off 4 hours"
grep -qx "Calibration: +1" <<<"$out" || fail "the printer does not hold print position +1"
echo "recorded $(stat -c %s "$work/record.bin") bytes at the simulator"

# Three printers at once: a second simulator, and one that is switched off.
# The healthy two take the values, the silent one fails alone; one JSON document.
start_more() {  # index, simulator options...
  local i=$1
  shift
  "$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --endpoint-file "$work/endpoint$i" "$@" \
    >"$work/sim$i.log" 2>&1 &
  more+=($!)
  wait_endpoint "$work/endpoint$i"
}
start_more 2
start_more 3 --off
QX_PORTIO_MAP="USB001=$(cat "$work/endpoint");USB002=$(cat "$work/endpoint2");USB003=$(cat "$work/endpoint3")"
run_win ./qxsim-addprinter.exe "QX-7100 Wine 2" QX-7100 USB002
run_win ./qxsim-addprinter.exe "QX-7100 Wine Off" QX-7100 USB003
status=0
run_win ./qxdevset-cli.exe apply -p "QX-7100 Wine" -p "QX-7100 Wine 2" -p "QX-7100 Wine Off" \
  --auto-off "2 hours" --json >"$work/fleet.json" || status=$?
cat "$work/fleet.json"
[ "$status" = 1 ] || fail "the apply to three printers, one silent, exited $status, not 1"
jq -e '.summary.succeeded == 2 and .summary.failed == 1
       and ([.printers[] | select(.ok) | .values.AutoOff] == ["2 hours", "2 hours"])
       and (.printers[2].id == 5008)' "$work/fleet.json" >/dev/null ||
  fail "the report of the apply to three printers"
grep -qx 'AutoOff=2' <(tr -d '\r' <qxdevset_QX-7100.ini) || fail "last-settings file: $(cat qxdevset_QX-7100.ini)"
[ -f qxdevset_QX-7100.ini.lock ] || fail "no lock file beside the last-settings file"
echo "wine end-to-end: passed"
