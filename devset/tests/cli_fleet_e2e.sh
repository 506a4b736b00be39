#!/usr/bin/env bash
# qxdevset-cli over a fleet: 12 simulated printers of two models, each on its
# own endpoint, three of them faulty (silent, dropping the connection in the
# middle of an apply, another model on the port). Checks the per-printer
# results in text and JSON, the exit statuses, the last-settings files, the
# JSON document of every command, the refusals that write nothing, many
# processes sharing one last-settings file, and Ctrl+C.
# Usage: cli_fleet_e2e.sh QXDEVSET_CLI QXPRINTER_SIM LANGUAGE_FILE SETTINGS_FILE
set -u
cli=$1 sim=$2 lng=$3 settings=$4
# shellcheck source=devset/tests/release_rights.sh
source "$(dirname "$0")/release_rights.sh"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v jq >/dev/null || fail "jq is needed (scripts/setup.sh installs it)"

mkdir -p "$work/tool/res" "$work/out"
cp "$lng" "$work/tool/res/qxdevset_ENU.lng"
cp "$settings" "$work/tool/qxdevset.ini"

# name driver series model [simulator faults...]
fleet=(
  "F01 QX-7100 52 96" "F02 QX-7100 52 96" "F03 QX-7100 52 96" "F04 QX-7100 52 96" "F05 QX-7100 52 96"
  "F06 QX-7100 52 96 --off" "F07 QX-7100 52 96 --drop-after 30" "F08 QX-7100 52 101"
  "W01 QX-7100W 52 97" "W02 QX-7100W 52 97" "W03 QX-7100W 52 97" "W04 QX-7100W 52 97"
)
healthy="F01 F02 F03 F04 F05 W01 W02 W03 W04"
{
  printf '[Host]\nUserLocale=ENU\nSystemLocale=ENU\nAdministrator=1\n'
  n=0
  for entry in "${fleet[@]}"; do
    read -ra words <<<"$entry"
    set -- "${words[@]}"
    n=$((n + 1))
    printf '[Printer:%d]\nName=Shop %s\nDriver=%s\nPort=USB%03d\n' "$n" "$1" "$2" "$n"
  done
  printf '[UsbPorts]\n'
  for i in $(seq 1 ${#fleet[@]}); do printf 'USB%03d=unix:%s/p%d.sock\n' "$i" "$work" "$i"; done
  printf '[Registry:SOFTWARE\\\\Corvell Industries, Ltd.\\\\Qintal\\\\Driver\\\\3.0\\\\QX-7100]\nModelID=QX7100\n'
  printf '[Registry:SOFTWARE\\\\Corvell Industries, Ltd.\\\\Qintal\\\\Driver\\\\3.0\\\\QX-7100W]\nModelID=QX7100W\n'
} > "$work/host.ini"
export QX_HOST=$work/host.ini

n=0
for entry in "${fleet[@]}"; do
  read -ra words <<<"$entry"
  set -- "${words[@]}"
  n=$((n + 1))
  series=$3 model=$4
  shift 4
  "$sim" --unix "$work/p$n.sock" --series "$series" --model "$model" --reset-silence 100 \
    --record "$work/wire$n.bin" --endpoint-file "$work/endpoint$n" "$@" >/dev/null &
  pids+=($!)
done
for i in $(seq 1 ${#fleet[@]}); do
  for _ in $(seq 600); do [ -s "$work/endpoint$i" ] && break; sleep 0.05; done
  [ -s "$work/endpoint$i" ] || fail "simulator $i did not start"
done
wire_total() { cat "$work"/wire*.bin 2>/dev/null | wc -c; }

# INI files are written with CR LF line ends.
ini_has() { tr -d '\r' <"$1" | grep -qx -- "$2"; }
cli() { "$cli" --dir "$work/tool" "$@" </dev/null >"$work/out.txt" 2>"$work/err.txt"; echo $?; }

# apply --all: the healthy printers take the values, the faulty ones fail alone.
[ "$(cli apply --all --auto-off '4 hours' --position +1)" = 1 ] || fail "apply --all must fail: $(cat "$work/out.txt")"
[ "$(grep -c '^Shop ' "$work/out.txt")" = 12 ] || fail "one line per printer: $(cat "$work/out.txt")"
for p in $healthy; do
  grep -qx "Shop $p: ok: The settings are specified. (AutoOff: 4 hours, Calibration: +1)" "$work/out.txt" ||
    fail "line of $p: $(cat "$work/out.txt")"
done
grep -q '^Shop F06: failed: Failed to acquire the current settings' "$work/out.txt" || fail "silent printer line"
# Cut in the middle of its set commands: the apply fails, whichever step notices.
grep -q '^Shop F07: failed: ' "$work/out.txt" || fail "dropped printer line"
grep -qx 'Shop F08: failed: The wrong model is connected.' "$work/out.txt" || fail "wrong model line"
tail -n 1 "$work/out.txt" | grep -qx '12 printers: 9 succeeded, 3 failed.' || fail "summary: $(tail -n 1 "$work/out.txt")"
for model in QX-7100 QX-7100W; do
  f="$work/tool/qxdevset_$model.ini"
  ini_has "$f" 'AutoOff=3' && ini_has "$f" 'Calibration=1' && ini_has "$f" "DriverName=$model" ||
    fail "last-settings file of $model: $(cat "$f")"
done

# get --all --json: every healthy printer holds the values; the document's keys.
[ "$(cli get --all --json)" = 1 ] || fail "get --all with a silent printer must fail"
doc=$work/out.txt
jq -e '(keys == ["command","error","exit","ok","printers","summary"]) and .command == "get" and .exit == 1
       and .ok == false and .error == null and (.printers | length) == 12
       and (.summary | keys == ["failed","interrupted","not_started","printers","succeeded"])
       and .summary.interrupted == false and .summary.not_started == 0
       and all(.printers[]; keys == ["error","file","id","message","ok","printer","started","status","values","warnings"])' \
  "$doc" >/dev/null || fail "get --all --json document: $(cat "$doc")"
for p in $healthy; do
  jq -e --arg p "Shop $p" '.printers[] | select(.printer == $p) | .ok and .id == 6501 and .error == null
      and .values == {"AutoOff": "4 hours", "Calibration": "+1"}
      and .message == "The current values were retrieved."' "$doc" >/dev/null ||
    fail "$p after apply: $(jq -c --arg p "Shop $p" '.printers[] | select(.printer == $p)' "$doc")"
done
jq -e '.printers[] | select(.printer == "Shop F06") | (.ok | not) and .id == 5008 and .status == 1
       and (.error | startswith("Failed to acquire")) and .values == null' "$doc" >/dev/null ||
  fail "silent printer in JSON"
jq -e '.printers[] | select(.printer == "Shop F08") | .id == 5015' "$doc" >/dev/null || fail "wrong model in JSON"

# A JSON document for every command, single printer or many, failures too.
one=(-p "Shop F01")
check_doc() {  # exit-status command jq-filter
  jq -e --arg c "$2" --argjson x "$1" \
    '.command == $c and .exit == $x and (.ok == ($x == 0)) and has("error") and ('"$3"')' \
    "$work/out.txt" >/dev/null || fail "JSON of $2: $(cat "$work/out.txt")"
}
[ "$(cli list --json)" = 0 ] || fail "list --json"
check_doc 0 list '(.printers | length) == 12 and (.printers[0] | keys == ["default","driver","port","printer","source"])
                  and ([.printers[] | select(.default)] | length) == 1 and .printers[0].port == "USB001"'
[ "$(cli values --json)" = 0 ] || fail "values --json"
check_doc 0 values '.values.AutoOff == ["None","1 hour","2 hours","4 hours","8 hours","12 hours"]
                    and .values.Calibration == ["+2","+1","0","-1","-2"]'
[ "$(cli get "${one[@]}" --json)" = 0 ] || fail "get --json"
check_doc 0 get '(.printers | length) == 1 and .printers[0].values.AutoOff == "4 hours" and .summary.succeeded == 1'
[ "$(cli apply "${one[@]}" --auto-off None --json)" = 0 ] || fail "apply --json"
check_doc 0 apply '.printers[0].id == 6502 and .printers[0].values.AutoOff == "None"'
[ "$(cli reset "${one[@]}" --json)" = 3 ] || fail "reset --json without --yes"
check_doc 3 reset '.error == "Confirmation is needed: nothing was sent." and (has("printers") | not)'
[ "$(cli reset "${one[@]}" --json --yes)" = 0 ] || fail "reset --json"
check_doc 0 reset '.printers[0].id == 6505 and .printers[0].values.AutoOff == "None"'
[ "$(cli print-info "${one[@]}" -p "Shop W01" --json --yes)" = 0 ] || fail "print-info --json"
check_doc 0 print-info '(.printers | map(.id)) == [6504, 6504] and .printers[0].values == null'
[ "$(cli save-command "$work/out/c-%p.bin" "${one[@]}" --offline --json)" = 0 ] || fail "save-command --json"
check_doc 0 save-command '.printers[0].file == "'"$work"'/out/c-Shop F01.bin" and .printers[0].id == 6503'
[ -s "$work/out/c-Shop F01.bin" ] || fail "command file of the pattern"
[ "$(cli export "$work/out/e-%p.dat" "${one[@]}" -p "Shop W02" --json)" = 0 ] || fail "export --json"
check_doc 0 export '(.printers | map(.id)) == [6508, 6508]'
ini_has "$work/out/e-Shop W02.dat" 'DriverName=QX-7100W' || fail "export of W02"
[ "$(cli import "$work/out/e-Shop W02.dat" -p "Shop W03" --json)" = 0 ] || fail "import --json"
check_doc 0 import '.printers[0].id == 6507 and .printers[0].file == "'"$work"'/out/e-Shop W02.dat"'
[ "$(cli import "$work/out/e-Shop W02.dat" -p "Shop W03" -p "Shop F02" --apply --json)" = 1 ] ||
  fail "import --apply of a QX-7100W file to a QX-7100 must fail there"
check_doc 1 import '.printers[0].id == 6502 and .printers[1].id == 5025 and .summary.failed == 1'
[ "$(cli frobnicate --json)" = 2 ] || fail "unknown command --json"
check_doc 2 frobnicate '.error | startswith("qxdevset-cli: unknown command")'
[ "$(cli get --jobs 0 --json)" = 2 ] || fail "--jobs 0"
jq -e '.exit == 2 and .command == null' "$work/out.txt" >/dev/null || fail "usage error JSON: $(cat "$work/out.txt")"

# Refusals: a clear message, nothing sent and nothing written.
before=$(wire_total)
find "$work/out" -mindepth 1 -printf '%f\n' | sort >"$work/files.before"
: > "$work/empty.txt"
printf 'Shop F01\nShop F02\nShop F01\n' > "$work/dups.txt"
for args in "get --printers-from $work/empty.txt|no printer was named" \
            "get --printers-from $work/dups.txt|is named more than once" \
            "apply -p Shop_F01 -p Shop_F01|is named more than once" \
            "get --printers-from $work/missing.txt|cannot be read" \
            "get --printers-from $work|cannot be read" \
            "export $work/out/%p.dat -p ../Shop_F01|cannot be part of a file name" \
            "export $work/out/one.dat -p Shop_F01 -p Shop_F02|must hold %p" \
            "save-command $work/out/%p.bin --all --position 7|--position takes one of"; do
  IFS='|' read -r a expect <<<"$args"
  read -ra argv <<<"$a"
  argv=("${argv[@]//Shop_/Shop }")
  [ "$(cli "${argv[@]}")" = 2 ] || fail "$a must be a usage error: $(cat "$work/err.txt")"
  grep -q -- "$expect" "$work/err.txt" || fail "$a: message $(cat "$work/err.txt")"
done
[ "$(wire_total)" = "$before" ] || fail "bytes were sent by a refused run"
find "$work/out" -mindepth 1 -printf '%f\n' | sort | cmp -s - "$work/files.before" || fail "a refused run wrote a file"
[ "$(cli reset --all)" = 3 ] || fail "reset --all without --yes"
grep -q '12 printers: Shop F01, Shop F02' "$work/err.txt" || fail "one confirmation for the set: $(cat "$work/err.txt")"
[ "$(wire_total)" = "$before" ] || fail "bytes were sent without confirmation"

# Many processes applying to printers of one model at once share its
# last-settings file: it ends holding one whole apply, with its other keys.
f="$work/tool/qxdevset_QX-7100.ini"
printf '[Site]\nKeep=yes\n' >> "$f"
values=("None|+2" "1 hour|+1" "2 hours|0" "4 hours|-1" "8 hours|-2")
i=0
for p in F01 F02 F03 F04 F05; do
  IFS='|' read -r a c <<<"${values[$i]}"
  "$cli" --dir "$work/tool" -p "Shop $p" apply --auto-off "$a" --position "$c" </dev/null >"$work/proc$i.out" 2>&1 &
  procs[i]=$!
  i=$((i + 1))
done
for i in 0 1 2 3 4; do wait "${procs[$i]}" || fail "process $i: $(cat "$work/proc$i.out")"; done
ini_has "$f" 'Keep=yes' || fail "a key of the last-settings file was lost: $(cat "$f")"
pair="$(tr -d '\r' <"$f" | grep -x 'AutoOff=[0-9]*')|$(tr -d '\r' <"$f" | grep -x 'Calibration=[0-9]*')"
case "$pair" in
  "AutoOff=0|Calibration=0" | "AutoOff=1|Calibration=1" | "AutoOff=2|Calibration=2" | "AutoOff=3|Calibration=3" | "AutoOff=4|Calibration=4") ;;
  *) fail "the last-settings file holds a mix: $pair" ;;
esac
[ -z "$(find "$work/tool" -name '.*qxtmp*')" ] || fail "temporary files left"

# Ctrl+C: running printers end, no new one starts, the summary says so.
# The split is made certain with a gate: the test holds the lock of the
# QX-7100 last-settings file, which the first two printers (both QX-7100)
# take before they are done, so neither can end (and no third one start)
# until the test lets them. Once both have started, the interrupt is sent;
# once the program has taken it (no longer pending), the gate opens. Every
# wait has a deadline that only ends a hung test; the program's own wait for
# the lock (15 s) is far longer than the steps between start and release.
pending_int() {  # the interrupt is still pending for the process
  local key mask
  while read -r key mask; do
    case $key in SigPnd: | ShdPnd:) (( 16#$mask & 2 )) && return 0 ;; esac
  done 2>/dev/null <"/proc/$1/status"
  return 1
}
for i in $(seq 1 ${#fleet[@]}); do stat -c %s "$work/wire$i.bin" >"$work/mark$i"; done
mark1=$(cat "$work/mark1") mark2=$(cat "$work/mark2")
exec 9>>"$work/tool/qxdevset_QX-7100.ini.lock"
timeout 30 flock 9 || fail "the test could not take the lock of the last-settings file"
"$cli" --dir "$work/tool" apply --all --jobs 2 --auto-off None </dev/null >"$work/int.out" 2>&1 9>&- &
run=$!
started=0
for _ in $(seq 1500); do
  [ "$(stat -c %s "$work/wire1.bin")" -gt "$mark1" ] && [ "$(stat -c %s "$work/wire2.bin")" -gt "$mark2" ] &&
    { started=1; break; }
  kill -0 "$run" 2>/dev/null || break
  sleep 0.02
done
[ $started = 1 ] || { kill "$run" 2>/dev/null; fail "the first two printers did not start: $(cat "$work/int.out")"; }
kill -INT "$run"
for _ in $(seq 1500); do pending_int "$run" || break; sleep 0.02; done
pending_int "$run" && { kill -KILL "$run"; fail "the interrupt was not taken"; }
flock -u 9
exec 9>&-
timeout 120 tail --pid="$run" -f /dev/null || { kill -KILL "$run"; fail "the interrupted run did not end"; }
wait "$run"
status=$?
[ "$status" = 130 ] || fail "interrupted run: status $status, $(cat "$work/int.out")"
tail -n 1 "$work/int.out" | grep -qx '12 printers: 2 succeeded, 0 failed, 10 not started (interrupted).' ||
  fail "interrupted summary: $(cat "$work/int.out")"
grep -qx 'Shop F03: not started' "$work/int.out" || fail "not started line"
for i in $(seq 3 ${#fleet[@]}); do
  [ "$(stat -c %s "$work/wire$i.bin")" = "$(cat "$work/mark$i")" ] || fail "printer $i was worked on after the interrupt"
done
echo "qxdevset-cli fleet end-to-end: passed"
