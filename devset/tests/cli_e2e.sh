#!/usr/bin/env bash
# qxdevset-cli against the printer simulator: list, read, apply and verify,
# the confirmation rule, the files, and the failure ids of a wrong model and
# a silent printer.
# Usage: cli_e2e.sh QXDEVSET_CLI QXPRINTER_SIM LANGUAGE_FILE SETTINGS_FILE
set -u
cli=$1 sim=$2 lng=$3 settings=$4
# shellcheck source=devset/tests/release_rights.sh
source "$(dirname "$0")/release_rights.sh"
work=$(mktemp -d)
simpid=
cleanup() { [ -n "$simpid" ] && kill "$simpid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/tool/res"
cp "$lng" "$work/tool/res/qxdevset_ENU.lng"
cp "$settings" "$work/tool/qxdevset.ini"
cat > "$work/host.ini" <<HOST
[Host]
UserLocale=ENU
SystemLocale=ENU
Administrator=1
[Printer:1]
Name=QX-7100 Test
Driver=QX-7100
Port=USB001
[Printer:2]
Name=QX-7100 Network
Driver=QX-7100
Port=IP_10.0.0.9
[UsbPorts]
USB001=unix:$work/printer.sock
[Registry:SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100]
ModelID=QX7100
HOST
export QX_HOST=$work/host.ini

start_sim() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  rm -f "$work/printer.sock" "$work/endpoint" "$work/wire.bin"
  "$sim" --unix "$work/printer.sock" --series 52 --model 96 --reset-silence 100 --record "$work/wire.bin" \
    --endpoint-file "$work/endpoint" "$@" >/dev/null &
  simpid=$!
  for _ in $(seq 600); do [ -s "$work/endpoint" ] && return 0; sleep 0.05; done
  fail "simulator did not start"
}
run() { "$cli" --dir "$work/tool" -p "QX-7100 Test" "$@" </dev/null >"$work/out" 2>"$work/err"; echo $?; }
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//' | tr a-f A-F; }
# The recorded bytes since `mark` was taken.
mark() { mark=$(stat -c %s "$work/wire.bin" 2>/dev/null || echo 0); }
since() { tail -c +$((mark + 1)) "$work/wire.bin" > "$work/since.bin"; echo "$work/since.bin"; }

start_sim
"$cli" --dir "$work/tool" list >"$work/out" 2>&1 || fail "list"
grep -q '^  QX-7100 Test' "$work/out" && grep -q '^\* QX-7100 Network' "$work/out" || fail "list output: $(cat "$work/out")"

[ "$(run get)" = 0 ] || fail "get: $(cat "$work/err")"
grep -qx 'AutoOff: None' "$work/out" || fail "get output: $(cat "$work/out")"
grep -qx 'The current values were retrieved.' "$work/out" || fail "get message"

mark
[ "$(run apply --auto-off '2 hours' --position -1)" = 0 ] || fail "apply: $(cat "$work/err")"
grep -qx 'The settings are specified.' "$work/out" || fail "apply message"
# Current read first (values not given keep what the printer holds), then the apply.
read_cmds="1B 40 1B 69 53 1B 69 61 01 1B 69 55 41 01 1B 69 55 6D 01"
apply_cmds="1B 40 1B 69 53 1B 69 61 01 1B 69 55 41 00 0C 1B 69 55 6D 00 01 1B 69 55 41 01 1B 69 55 6D 01"
[ "$(hex "$(since)")" = "$read_cmds $apply_cmds" ] || fail "apply wire: $(hex "$(since)")"
[ "$(run get)" = 0 ] || fail "verify"
grep -qx 'AutoOff: 2 hours' "$work/out" && grep -qx 'Calibration: -1' "$work/out" || fail "verify: $(cat "$work/out")"
grep -q '^AutoOff=2' "$work/tool/qxdevset_QX-7100.ini" || fail "last-settings file"

# Values not given keep the printer's.
[ "$(run apply --position +2)" = 0 ] || fail "apply position"
run get >/dev/null; grep -qx 'AutoOff: 2 hours' "$work/out" && grep -qx 'Calibration: +2' "$work/out" || fail "kept value"
[ "$(run apply --auto-off '3 hours')" = 2 ] || fail "unknown value must be a usage error"
# Values that cannot be written out fail the run.
[ "$("$cli" --dir "$work/tool" -p "QX-7100 Test" get </dev/null >/dev/full 2>"$work/err"; echo $?)" = 1 ] ||
  fail "get into a full disk must fail"
grep -q 'writing the standard output failed' "$work/err" || fail "full disk text: $(cat "$work/err")"

# Confirmation: without a terminal and --yes nothing is sent.
mark
[ "$(run reset)" = 3 ] || fail "reset without --yes"
grep -q 'Confirmation is needed' "$work/err" || fail "confirmation text"
[ "$(run print-info)" = 3 ] || fail "print-info without --yes"
[ ! -s "$(since)" ] || fail "bytes were sent without confirmation"
[ "$(run print-info --yes)" = 0 ] || fail "print-info: $(cat "$work/err")"
grep -qx 'The command has been sent.' "$work/out" || fail "print-info message"
[ "$(run reset --yes)" = 0 ] || fail "reset: $(cat "$work/err")"
grep -qx 'The printer will return to its factory default condition.' "$work/out" || fail "reset message"
grep -qx 'AutoOff: None' "$work/out" || fail "reset read-back"

# Files.
[ "$(run save-command "$work/c.bin" --offline --auto-off '1 hour')" = 0 ] || fail "save-command"
[ "$(hex "$work/c.bin")" = "1B 69 61 01 1B 69 55 4F 10 34 60 00 0C 00 00 00 00 00 00 00 1B 69 55 41 00 06" ] ||
  fail "command file: $(hex "$work/c.bin")"
[ "$(run export "$work/s.dat" --offline --auto-off '4 hours' --position +1)" = 0 ] || fail "export"
grep -q '^AutoOff=3' "$work/s.dat" && grep -q '^Calibration=1' "$work/s.dat" || fail "export keys"
[ "$(run import "$work/s.dat" --apply)" = 0 ] || fail "import --apply: $(cat "$work/err")"
run get >/dev/null; grep -qx 'AutoOff: 4 hours' "$work/out" || fail "imported settings applied"
sed -i 's/DriverName=QX-7100/DriverName=qx-7100/' "$work/s.dat"
[ "$(run import "$work/s.dat")" = 1 ] || fail "import of another model"
grep -q 'cannot be imported to the specified printer' "$work/err" || fail "5025 text"

# Failure ids.
[ "$("$cli" --dir "$work/tool" -p "QX-7100 Network" get </dev/null 2>"$work/err" >/dev/null; echo $?)" = 1 ] ||
  fail "network port"
grep -q 'not a USB port' "$work/err" || fail "5012 text"
start_sim --model 97
[ "$(run get)" = 1 ] || fail "wrong model"
grep -qx 'The wrong model is connected. ' "$work/err" || fail "5015 text: $(cat "$work/err")"
start_sim --off
[ "$(run apply --auto-off None)" = 1 ] || fail "silent printer"
grep -q 'Failed to acquire the current settings' "$work/err" || fail "silent printer text: $(cat "$work/err")"
# Garbage in the host description and the settings file: a clear message, no crash.
head -c 65536 /dev/urandom > "$work/garbage"
[ "$(QX_HOST=$work/garbage "$cli" --dir "$work/tool" list </dev/null 2>"$work/err" >/dev/null; echo $?)" = 2 ] ||
  fail "garbage host description"
grep -q 'Resource file is not found.' "$work/err" || fail "garbage host text: $(cat "$work/err")"
cp "$work/garbage" "$work/tool/qxdevset.ini"
[ "$(run get)" = 2 ] || fail "garbage settings file"
grep -q 'Resource file is not found.' "$work/err" || fail "garbage settings text: $(cat "$work/err")"
printf '[LangString]\ndefault=ENU\n' > "$work/tool/qxdevset.ini"
[ "$(run get)" = 2 ] || fail "settings file without models"
grep -qx 'The settings file cannot be found.' "$work/err" || fail "5024 text: $(cat "$work/err")"
rm "$work/tool/qxdevset.ini"
[ "$(run get)" = 2 ] || fail "no settings file"
echo "qxdevset-cli end-to-end: passed"
