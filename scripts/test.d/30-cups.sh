#!/usr/bin/env bash
# qxdevset-cli of the portable build on a real CUPS scheduler, with no host
# description: a scheduler of our own (own configuration folder and socket,
# no network port) with queues made by lpadmin whose device URIs lead to the
# printer simulator; list, get, apply and reset end to end, then the
# failures: no scheduler, a URI to nowhere, other schemes, a queue that is
# printing, a printer that goes away in the middle of an apply; all queues at
# once with --all and --json.
# Needs the native preset (qxdevset-cli, qxprinter-sim) and Debian's cups.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
top=$PWD
if [[ " $* " != *" native "* ]]; then
  echo "cups: skipped, qxdevset-cli and the simulator come from the native preset, which is not in this run"
  exit 77
fi
bin=$top/build/native/bin
# The administration commands live in /usr/sbin, which is not on the PATH of
# users other than root.
PATH=$PATH:/usr/sbin:/sbin
for tool in /usr/sbin/cupsd lpadmin lpstat cupsdisable cupsreject lp cancel jq; do
  command -v "$tool" >/dev/null || { echo "cups: FAIL: $tool is missing (scripts/setup.sh installs cups)"; exit 1; }
done
# Each CUPS command runs under the limit of scripts/limits.sh: a scheduler
# that stops answering fails the suite instead of holding it.
source scripts/limits.sh
for tool in lpadmin lpstat cupsdisable cupsreject lp cancel; do
  eval "$tool() { bounded \"\$QX_LIMIT_TOOL\" $(command -v "$tool") \"\$@\"; }"
done
started=$SECONDS
work=$(mktemp -d /tmp/qx-cups-XXXXXX)
chmod 755 "$work"  # the backends run as the scheduler's user and read the spool
pids=()
cupsdpid=
cleanup() {
  [ -n "$cupsdpid" ] && kill "$cupsdpid" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "cups: FAIL: $*"
  [ -f "$work/log/error_log" ] && tail -20 "$work/log/error_log"
  exit 1
}

# The tool's files (every language), the model identifiers, English, no host
# description.
mkdir -p "$work/tool/res" "$work/root/etc/qx" "$work/conf" "$work/spool" "$work/cache" "$work/state" \
  "$work/log" "$work/tmp"
cp "$bin/qxdevset.ini" "$work/tool/"
cp "$bin"/res/qxdevset_*.lng "$work/tool/res/"
printf '[SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100]\nModelID=QX7100\n' \
  > "$work/root/etc/qx/registry.ini"
unset QX_HOST LC_ALL LC_MESSAGES
export LANG=C QX_SYSTEM_ROOT=$work/root CUPS_SERVER=$work/cups.sock
# QX_CUPS_CLI: another qxdevset-cli (the package suite runs an installed one).
cli() { bounded "$QX_LIMIT_TOOL" "${QX_CUPS_CLI:-$bin/qxdevset-cli}" --dir "$work/tool" "$@" </dev/null >"$work/out" 2>"$work/err"; echo $?; }

# A simulator on a free loopback port: sets simpid and simport.
start_sim() {
  rm -f "$work/endpoint"
  "$bin/qxprinter-sim" --tcp 127.0.0.1:0 --reset-silence 100 --endpoint-file "$work/endpoint" "$@" \
    >/dev/null 2>&1 &
  simpid=$!
  pids+=("$simpid")
  for _ in $(seq 100); do
    [ -s "$work/endpoint" ] && { simport=$(sed 's/.*://' "$work/endpoint"); return 0; }
    sleep 0.05
  done
  fail "simulator did not start"
}

# No scheduler yet: a clear message and a failure, at once.
[ "$(cli list)" = 1 ] || fail "list without a scheduler: $(cat "$work/out" "$work/err")"
grep -q "CUPS scheduler at $CUPS_SERVER cannot be reached" "$work/err" || fail "no-scheduler text: $(cat "$work/err")"

# The scheduler: everything in the work folder. It listens on its socket
# there and on no network port: every client here (the CUPS commands, the
# settings tool) reaches it through CUPS_SERVER, and a port would have to be
# chosen free first, which another program could take before the scheduler
# binds it.
cat > "$work/conf/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$work/conf/cups-files.conf" <<CONF
ServerRoot $work/conf
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
CONF
# Unprivileged: as root, the scheduler runs as nobody (it needs no rights of
# its own here); otherwise as the calling user.
# The usb backend may only be run by root; the scheduler only checks that a
# queue's scheme has a backend it can run, so an unprivileged one gets a
# folder of programs whose usb backend it may run (no job ever uses it).
asuser=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  asuser=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "${#asuser[@]}" -gt 0 ] || [ "$(id -u)" != 0 ]; then
  mkdir -p "$work/serverbin/backend"
  for d in /usr/lib/cups/*; do [ "$(basename "$d")" = backend ] || ln -s "$d" "$work/serverbin/"; done
  ln -s /usr/lib/cups/backend/socket /usr/lib/cups/backend/parallel "$work/serverbin/backend/"
  cp /usr/lib/cups/backend/usb "$work/serverbin/backend/usb" && chmod 755 "$work/serverbin/backend/usb"
  echo "ServerBin $work/serverbin" >> "$work/conf/cups-files.conf"
fi
if [ "${#asuser[@]}" -gt 0 ]; then
  chown -R 65534:65534 "$work/conf" "$work/spool" "$work/cache" "$work/state" "$work/log" "$work/tmp"
  chown 65534:65534 "$work"
fi
"${asuser[@]}" /usr/sbin/cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" \
  >"$work/log/cupsd.out" 2>&1 &
cupsdpid=$!
for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
lpstat -r 2>/dev/null | grep -q 'is running' || fail "the scheduler did not start: $(cat "$work/log/cupsd.out")"
echo "cups: scheduler running as $(ps -o user= -p "$cupsdpid")"

# Model descriptions of our own: a QX-7100 and another label printer.
ppd() {
  cat <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "$2.PPD"
*Manufacturer: "Corvell"
*Product: "($1)"
*ModelName: "Corvell $1"
*ShortNickName: "Corvell $1"
*NickName: "Corvell $1"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Label
*PageSize Label/Label: "<</PageSize[144 72]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Label
*ImageableArea Label/Label: "0 0 144 72"
*DefaultPaperDimension: Label
*PaperDimension Label/Label: "144 72"
PPD
}
ppd QX-7100 QX7100 > "$work/qx7100.ppd"
ppd LX-200 LX200 > "$work/lx200.ppd"

start_sim --off
holdport=$simport
start_sim --series 52 --model 96 --record "$work/wire.bin"
add() { lpadmin -p "$1" -E -v "$2" -P "$3" "${@:4}" 2>>"$work/lpadmin.err" || fail "lpadmin $1: $(cat "$work/lpadmin.err")"; }
add Front "socket://127.0.0.1:$simport" "$work/qx7100.ppd"
add Back "socket://127.0.0.1:$simport" "$work/qx7100.ppd"
cupsdisable Back || fail "cupsdisable Back"
add Option "socket://127.0.0.1:$simport" "$work/lx200.ppd" -o qx-model-default=QX-7100
cupsreject Option || fail "cupsreject Option"
add Other "socket://127.0.0.1:$simport" "$work/lx200.ppd"
add Nowhere "socket://127.0.0.1:1" "$work/qx7100.ppd"
add Unplugged "usb://Corvell/QX-7100?serial=NONE" "$work/qx7100.ppd"
add Parallel "parallel:/dev/lp9" "$work/qx7100.ppd"
add Printing "socket://127.0.0.1:$holdport" "$work/qx7100.ppd"

# list: the QX-7100 queues in the scheduler's order, the other model left
# out, the stopped queue listed but not preferred.
[ "$(cli list)" = 0 ] || fail "list: $(cat "$work/err")"
{
  printf '  Back\tQX-7100\tsocket://127.0.0.1:%s\n' "$simport"
  printf '* Front\tQX-7100\tsocket://127.0.0.1:%s\n' "$simport"
  printf '  Nowhere\tQX-7100\tsocket://127.0.0.1:1\n'
  printf '  Option\tQX-7100\tsocket://127.0.0.1:%s\n' "$simport"
  printf '  Parallel\tQX-7100\tparallel:/dev/lp9\n'
  printf '  Printing\tQX-7100\tsocket://127.0.0.1:%s\n' "$holdport"
  printf '  Unplugged\tQX-7100\tusb://Corvell/QX-7100?serial=NONE\n'
} > "$work/expect"
diff "$work/expect" "$work/out" || fail "list output"
[ "$(cli list --verbose)" = 0 ] || fail "list --verbose"
grep -q "from: CUPS queue Front at $CUPS_SERVER; driver name from the last word of the make-and-model \"Corvell QX-7100\"" \
  "$work/out" || fail "verbose Front: $(cat "$work/out")"
grep -q 'from: CUPS queue Option .*the queue option qx-model; port = its device URI; not accepting jobs' "$work/out" || fail "verbose Option: $(cat "$work/out")"
grep -q 'from: CUPS queue Back .*; stopped' "$work/out" || fail "verbose Back: $(cat "$work/out")"

# get, apply, reset through the queue's device URI, names ignoring case.
[ "$(cli -p Front get)" = 0 ] || fail "get: $(cat "$work/err")"
grep -qx 'AutoOff: None' "$work/out" || fail "get output: $(cat "$work/out")"
[ "$(cli -p Option apply --auto-off '4 hours' --position +1)" = 0 ] || fail "apply: $(cat "$work/err")"
grep -qx 'The settings are specified.' "$work/out" || fail "apply output: $(cat "$work/out")"
[ "$(cli -p Front get)" = 0 ] && grep -qx 'AutoOff: 4 hours' "$work/out" && grep -qx 'Calibration: +1' "$work/out" ||
  fail "get after apply: $(cat "$work/out" "$work/err")"
[ "$(cli -p Front reset --yes)" = 0 ] || fail "reset: $(cat "$work/err")"
[ "$(cli -p Front get)" = 0 ] && grep -qx 'AutoOff: None' "$work/out" || fail "get after reset: $(cat "$work/out")"
# The user's language (LANG; LC_ALL and LC_MESSAGES are unset above) picks
# the module through the settings file's [LangString]: the result message
# of an apply in Japanese, in German, and in English for a language
# without a module. A value written in English is taken in every language
# (scripts keep working under another user's locale), and read back as
# that language shows it.
for pair in ja_JP.UTF-8:jpn de_DE.UTF-8:deu sv_SE.UTF-8:enu; do
  lang=${pair%%:*}
  want=$(sed -n 's/^6502 "\(.*\)"$/\1/p' "$top/devset/res/strings_${pair#*:}.lng")
  none=$(sed -n 's/^1010 "\(.*\)"$/\1/p' "$top/devset/res/strings_${pair#*:}.lng")
  [ "$(LANG=$lang cli -p Option apply --auto-off None --position -1)" = 0 ] ||
    fail "apply under LANG=$lang: $(cat "$work/err")"
  grep -qxF "$want" "$work/out" || fail "apply under LANG=$lang printed \"$(cat "$work/out")\", not \"$want\""
  [ "$(LANG=$lang cli -p Option get)" = 0 ] || fail "get under LANG=$lang: $(cat "$work/err")"
  grep -qxF "AutoOff: $none" "$work/out" || fail "get under LANG=$lang printed \"$(cat "$work/out")\", not \"AutoOff: $none\""
done
[ "$(cli -p front get)" = 1 ] || fail "the settings tool compares printer names with case"
[ "$(cli -p Other get)" = 1 ] || fail "a queue of another model"

# Failures: each a clear message and status 1, within the port windows.
expect_failure() {
  local queue=$1 text=$2
  local t0=$SECONDS
  [ "$(cli -p "$queue" get)" = 1 ] || fail "$queue: status $(cat "$work/err")"
  grep -qF "$text" "$work/err" || fail "$queue: message: $(cat "$work/err")"
  [ $((SECONDS - t0)) -le 20 ] || fail "$queue took $((SECONDS - t0)) s"
}
expect_failure Nowhere "the printer at socket://127.0.0.1:1 cannot be opened (Connection refused)"
expect_failure Unplugged "no USB printer matches the device URI usb://Corvell/QX-7100?serial=NONE"
# Other schemes are not ports the tool can use (message 5012).
expect_failure Parallel "the printer port is not a USB port"

# A queue printing a job: the silent simulator takes the job and never
# finishes it, so the queue stays busy; the tool sends nothing.
printf 'label job\n' > "$work/job.txt"
lp -d Printing -o raw "$work/job.txt" >/dev/null 2>>"$work/lpadmin.err" || fail "lp: $(cat "$work/lpadmin.err")"
for _ in $(seq 100); do lpstat -p Printing 2>/dev/null | grep -q 'now printing' && break; sleep 0.1; done
lpstat -p Printing | grep -q 'now printing' || fail "the job did not start: $(lpstat -p Printing -l 2>&1)"
expect_failure Printing "the CUPS queue Printing is printing a job on this printer; nothing is sent"

# The whole fleet at once while Printing is busy: the three queues of the
# simulator (one device URI, so they take turns on it) succeed, every other
# queue fails alone with its own message.
[ "$(cli --all get --json)" = 1 ] || fail "get --all: $(cat "$work/out" "$work/err")"
jq -e '.summary == {"printers": 7, "succeeded": 3, "failed": 4, "not_started": 0, "interrupted": false}
       and ([.printers[] | select(.ok) | .printer] == ["Back", "Front", "Option"])
       and all(.printers[] | select(.ok); .values.AutoOff == "None")
       and all(.printers[] | select(.ok | not); (.error | length) > 0)
       and (.printers[] | select(.printer == "Parallel") | .id) == 5012' "$work/out" >/dev/null ||
  fail "get --all --json: $(cat "$work/out")"
grep -qF "the CUPS queue Printing is printing a job on this printer; nothing is sent" "$work/err" ||
  fail "busy queue message in the fleet run: $(cat "$work/err")"
cancel -a Printing || fail "cancel -a Printing"

# The printer goes away in the middle of an apply (after the status request,
# during the fixed waits): the apply fails, nothing hangs.
t0=$SECONDS
mark=$(stat -c %s "$work/wire.bin")
cli -p Front apply --auto-off '8 hours' > "$work/status" &
applypid=$!
for _ in $(seq 100); do [ "$(stat -c %s "$work/wire.bin")" -gt "$mark" ] && break; sleep 0.02; done
kill "$simpid"
wait "$applypid"
[ "$(cat "$work/status")" = 1 ] || fail "apply with the printer gone: $(cat "$work/status") $(cat "$work/err")"
grep -q 'cannot be opened (Connection refused)' "$work/err" || fail "printer gone message: $(cat "$work/err")"
[ $((SECONDS - t0)) -le 30 ] || fail "apply with the printer gone took $((SECONDS - t0)) s"

echo "cups: passed in $((SECONDS - started)) s"
