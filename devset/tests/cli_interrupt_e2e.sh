#!/usr/bin/env bash
# Ctrl+C (SIGINT) and SIGTERM during qxdevset-cli's work, against printer
# simulators that hold their replies: a single apply before and after the
# settings are sent, an export, a factory reset in its wait, a JSON run and
# a fleet apply (one interrupt and two). Each run ends with its documented
# status and leaves no temporary file in the tool's folder, beside FILE or in
# its temporary folder. The points are certain: the signal is sent once the
# simulator has recorded the bytes that put the program there, while the
# simulator holds its reply (every stop point up to the settings lies
# seconds of held replies away).
# Usage: cli_interrupt_e2e.sh QXDEVSET_CLI QXPRINTER_SIM LANGUAGE_FILE SETTINGS_FILE
set -u
cli=$1 sim=$2 lng=$3 settings=$4
# shellcheck source=devset/tests/release_rights.sh
source "$(dirname "$0")/release_rights.sh"
work=$(mktemp -d)
sims=()
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -KILL "$run_pid" 2>/dev/null
  for p in "${sims[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/tool/res" "$work/tmp" "$work/files"
cp "$lng" "$work/tool/res/qxdevset_ENU.lng"
cp "$settings" "$work/tool/qxdevset.ini"
{
  printf '[Host]\nUserLocale=ENU\nSystemLocale=ENU\nAdministrator=1\n'
  for n in 1 2 3; do printf '[Printer:%d]\nName=QX %d\nDriver=QX-7100\nPort=USB00%d\n' "$n" "$n" "$n"; done
  printf '[UsbPorts]\n'
  for n in 1 2 3; do printf 'USB00%d=unix:%s/p%d.sock\n' "$n" "$work" "$n"; done
} >"$work/host.ini"
export QX_HOST=$work/host.ini
export TMPDIR=$work/tmp

# Simulator N, its replies held MS each, recording to wireN.bin.
start_sim() {  # n delay-ms
  rm -f "$work/p$1.sock" "$work/endpoint$1" "$work/wire$1.bin"
  "$sim" --unix "$work/p$1.sock" --series 52 --model 96 --reset-silence 100 --reply-delay "$2" \
    --record "$work/wire$1.bin" --endpoint-file "$work/endpoint$1" >/dev/null 2>&1 &
  sims+=($!)
  for _ in $(seq 200); do [ -s "$work/endpoint$1" ] && return 0; sleep 0.05; done
  fail "simulator $1 did not start"
}
hex() { od -An -tx1 -v "$1" 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ //;s/ $//' | tr a-f A-F; }
# Waits (at most a minute) until simulator N has received BYTES.
wait_wire() {  # n bytes
  for _ in $(seq 1200); do
    case " $(hex "$work/wire$1.bin") " in *" $2 "*) return 0 ;; esac
    kill -0 "$run_pid" 2>/dev/null || fail "the run ended before the simulator got $2: $(cat "$work/err")"
    sleep 0.05
  done
  fail "simulator $1 never got $2"
}
start_run() { "$cli" --dir "$work/tool" "$@" </dev/null >"$work/out" 2>"$work/err" & run_pid=$!; }
# Waits (at most a minute) for the run; its exit status in $status.
end_run() {
  for _ in $(seq 1200); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$run_pid" 2>/dev/null && fail "still running a minute after the interrupt: $(cat "$work/err")"
  wait "$run_pid"
  status=$?
  run_pid=
}
no_temporaries() {
  [ -z "$(find "$work/tool" "$work/files" -name '.*qxtmp-*')" ] || fail "$1: temporary file left"
  [ -z "$(ls -A "$work/tmp")" ] || fail "$1: left in TMPDIR: $(ls -A "$work/tmp")"
}

# Each case empties the record first, so that the wait sees this run's bytes.
status_request="1B 40 1B 69 53"
set_auto_off="1B 69 55 41 00"
reset="1B 69 55 69"

start_sim 1 1500
start_sim 2 1500
start_sim 3 1500
last=$work/tool/qxdevset_QX-7100.ini

# A single apply interrupted while the printer holds its status reply:
# nothing is sent that changes the printer, nothing is written, status 130.
for sig in INT TERM; do
  : >"$work/wire1.bin"
  start_run -p "QX 1" apply --auto-off "2 hours" --position -1
  wait_wire 1 "$status_request"
  kill "-$sig" "$run_pid"
  end_run
  [ "$status" = 130 ] || fail "apply stopped early ($sig): status $status: $(cat "$work/err")"
  grep -qx 'qxdevset-cli: interrupted: nothing was changed on the printer and no file was written.' \
    "$work/err" || fail "apply stopped early ($sig): $(cat "$work/err")"
  case " $(hex "$work/wire1.bin") " in *" $set_auto_off "*) fail "settings were sent after SIG$sig" ;; esac
  [ ! -e "$last" ] || fail "last-settings file written after SIG$sig"
  no_temporaries "apply stopped early ($sig)"
done

# Interrupted once the settings were sent: the apply completes, is verified
# and stored; its own status.
: >"$work/wire1.bin"
start_run -p "QX 1" apply --auto-off "2 hours" --position -1
wait_wire 1 "$set_auto_off"
kill -INT "$run_pid"
end_run
[ "$status" = 0 ] || fail "apply after sending: status $status: $(cat "$work/err")"
grep -qx 'The settings are specified.' "$work/out" || fail "apply after sending: $(cat "$work/out")"
grep -q '^AutoOff=2' "$last" || fail "last-settings file after the completed apply"
no_temporaries "apply after sending"

# An export interrupted while the printer is read: FILE keeps its contents.
printf 'OLD' >"$work/files/s.dat"
: >"$work/wire1.bin"
start_run -p "QX 1" export "$work/files/s.dat"
wait_wire 1 "$status_request"
kill -INT "$run_pid"
end_run
[ "$status" = 130 ] || fail "export: status $status: $(cat "$work/err")"
[ "$(cat "$work/files/s.dat")" = OLD ] || fail "export changed FILE"
no_temporaries "export"

# A factory reset interrupted in its 12 s wait: it ends now, says that the
# reset was sent, and reads nothing back.
: >"$work/wire1.bin"
start_run -p "QX 1" reset --yes
wait_wire 1 "$reset"
kill -INT "$run_pid"
end_run
[ "$status" = 130 ] || fail "reset: status $status: $(cat "$work/err")"
grep -q 'interrupted: the factory reset had been sent' "$work/err" || fail "reset: $(cat "$work/err")"
case "$(hex "$work/wire1.bin")" in *"$reset") ;; *) fail "bytes after the reset: $(hex "$work/wire1.bin")" ;; esac
no_temporaries "reset"

# JSON on one printer: the document says it.
start_run -p "QX 2" get --json
wait_wire 2 "$status_request"
kill -INT "$run_pid"
end_run
[ "$status" = 130 ] || fail "get --json: status $status"
jq -e '.exit == 130 and .ok == false and .summary.interrupted == true and .printers[0].status == 130
       and (.printers[0].error | startswith("qxdevset-cli: interrupted"))' "$work/out" >/dev/null ||
  fail "get --json document: $(cat "$work/out")"

# A fleet, one at a time: the running printer ends, the others are not
# started, the summary follows; status 130, nothing temporary left.
rm -f "$last"
: >"$work/wire1.bin"
start_run apply --all --jobs 1 --auto-off "4 hours"
wait_wire 1 "$status_request"
kill -INT "$run_pid"
end_run
[ "$status" = 130 ] || fail "fleet: status $status: $(cat "$work/out" "$work/err")"
tail -n 1 "$work/out" | grep -qx '3 printers: 1 succeeded, 0 failed, 2 not started (interrupted).' ||
  fail "fleet summary: $(cat "$work/out")"
no_temporaries "fleet"

# A second interrupt ends the fleet at once: status 130, no summary, and
# nothing temporary left.
: >"$work/wire1.bin"
start_run apply --all --jobs 1 --auto-off "8 hours"
wait_wire 1 "$status_request"
kill -INT "$run_pid"
# Signals of one kind do not queue: the second is sent once the first has
# been taken (no longer pending for the process or its threads).
sigint_pending() {
  local mask
  while read -r mask; do
    (( 16#$mask & 2 )) && return 0
  done < <(awk '/^(SigPnd|ShdPnd):/ {print $2}' /proc/"$run_pid"/status /proc/"$run_pid"/task/*/status 2>/dev/null)
  return 1
}
for _ in $(seq 1200); do sigint_pending || break; sleep 0.05; done
kill -INT "$run_pid"
end_run
[ "$status" = 130 ] || fail "second interrupt: status $status"
grep -q 'printers:' "$work/out" && fail "second interrupt printed the summary: $(cat "$work/out")"
no_temporaries "second interrupt"
echo "qxdevset-cli interrupts: passed"
