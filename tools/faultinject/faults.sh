#!/usr/bin/env bash
# Every file the command lines write, under failing system calls, on a full
# file system and in a read-only folder; pipes, folders and devices as every
# document argument; values outside the lists.
#
# For each file-writing command: one run counts the calls made on files of
# the work folder (open, write, fsync, rename, close), then one run per call
# makes that call fail. After each run every file the command writes is
# either byte for byte what it was before or complete, no temporary file is
# left, and the exit status is a failure whenever a file was not written.
#
# A clean run that counts no call fails: the fault library did not load
# (or the command touched no file), and its faulty runs would test nothing.
# Every run of a command is bounded (scripts/limits.sh).
#
# Usage: faults.sh BIN_DIR FAULT_LIBRARY SOURCE_DIR
set -u
bin=$1 lib=$2 src=$3
# The settings tool's cases need administrator rights (the native preset
# runs them all).
# shellcheck source=devset/tests/release_rights.sh
source "$src/devset/tests/release_rights.sh"
# shellcheck source=scripts/limits.sh
source "$src/scripts/limits.sh"
work=$(mktemp -d)
simpid=
mounted=()
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null
  wait 2>/dev/null
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

conv=$bin/qxtconv
cli=$bin/qxdevset-cli
sim=$bin/qxprinter-sim

# ---------------------------------------------------------------- fixtures
in=$work/in          # sources of the converter (outside the counted folder)
f=$work/f            # the counted folder: outputs and the settings tool's files
mkdir -p "$in" "$f/tool/res" "$work/pristine"
cp "$src/examples/templates/shelf-label.ltx" "$src/examples/templates/products.csv" \
  "$src/examples/templates/logo.bmp" "$src/examples/messages/shift.qms" "$in/"
cp "$src/devset/res/strings_enu.lng" "$f/tool/res/qxdevset_ENU.lng"
cp "$src/examples/devset/qxdevset.ini" "$f/tool/qxdevset.ini"
last=$f/tool/qxdevset_QX-7100.ini
printf '[Extra]\r\nKeep=kept by the user\r\n[Settings]\r\nAutoOff=1\r\nCalibration=2\r\n' > "$last"
cat > "$work/host.ini" <<HOST
[Host]
UserLocale=ENU
SystemLocale=ENU
Administrator=1
[Printer:1]
Name=QX-7100 Test
Driver=QX-7100
Port=USB001
[UsbPorts]
USB001=unix:$work/printer.sock
[Registry:SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100]
ModelID=QX7100
HOST
export QX_HOST=$work/host.ini
"$conv" -q ltx2xb3 "$in/shelf-label.ltx" "$in/label.xb3" || fail "fixture download file"

start_sim() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  rm -f "$work/printer.sock" "$work/endpoint"
  "$sim" --unix "$work/printer.sock" --series 52 --model 96 --reset-silence 100 --record "$work/wire.bin" \
    --endpoint-file "$work/endpoint" "$@" >/dev/null &
  simpid=$!
  for _ in $(seq 100); do [ -s "$work/endpoint" ] && return 0; sleep 0.05; done
  fail "simulator did not start"
}
wire_size() { stat -c %s "$work/wire.bin" 2>/dev/null || echo 0; }

# Runs a command line under the fault library; $1 is the failing call (0:
# none). Sets $status.
faulty() {
  local n=$1
  shift
  rm -f "$work/count"
  # The library goes into the command alone (env execs it), not into
  # timeout, whose own exit would write a count of its own.
  bounded "$QX_LIMIT_TOOL" env LD_PRELOAD="$lib" QX_FAULT_DIR="$f" QX_FAULT_N="$n" \
    QX_FAULT_ERRNO="${errno_name:-ENOSPC}" QX_FAULT_COUNT="$work/count" "$@" </dev/null >"$work/out" 2>&1
  status=$?
}

# The state of the counted folder before a command, and its restoration.
snapshot() { rm -rf "$work/pristine" && cp -a "$f" "$work/pristine"; }
restore() { rm -rf "$f" && cp -a "$work/pristine" "$f"; }

# Same bytes; for database downloads (which carry the conversion time) the
# same length with at most a few bytes of time and checksum apart.
same() {
  if [ "${loose:-0}" = 1 ] && [ -f "$1" ] && [ -f "$2" ]; then
    [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] && [ "$(cmp -l "$1" "$2" | wc -l)" -le 16 ]
  elif [ -e "$1" ] || [ -e "$2" ]; then
    cmp -s "$1" "$2"
  fi
}

# Checks the folder after a run: each target old or complete, nothing else
# new, no temporary file, failure status unless every target was written.
# Targets are paths inside $f; $work/new holds their complete versions.
check() {
  local label=$1
  shift
  local t rel all_new=1
  for t in "$@"; do
    rel=${t#"$f"/}
    if same "$t" "$work/new/$rel"; then
      :
    elif same "$t" "$work/pristine/$rel"; then
      all_new=0
    else
      fail "$label: $rel is neither the previous file nor the complete new one"
      all_new=0
    fi
  done
  local leftover
  leftover=$(find "$f" -name '*.qxtmp-*' | head -3)
  [ -z "$leftover" ] || fail "$label: temporary file left: $leftover"
  # Nothing but the targets (and files allowed by $extra) may appear.
  local name
  while IFS= read -r name; do
    [ -e "$work/pristine/$name" ] && continue
    # A lock file beside a settings file stays by design (qx/platform/file_lock.h).
    case $name in *.ini.lock) continue ;; esac
    local ok=0
    for t in "$@" ${extra:-}; do [ "$f/$name" = "$t" ] && ok=1; done
    [ $ok = 1 ] || fail "$label: unexpected file $name"
  done < <(cd "$f" && find . -type f | sed 's|^\./||')
  if [ "$all_new" = 0 ] && [ "$status" = 0 ]; then fail "$label: exit status 0 although a file was not written"; fi
}

# Runs a command once cleanly (its results are the complete files), then
# once per counted call with that call failing.
exercise() {
  local label=$1 targets=$2
  shift 2
  snapshot
  faulty 0 "$@"
  [ "$status" = 0 ] || { fail "$label: clean run failed: $(cat "$work/out")"; restore; return; }
  local calls=
  [ -s "$work/count" ] && calls=$(cut -d' ' -f1 "$work/count")
  if ! [[ "$calls" =~ ^[0-9]+$ ]] || [ "$calls" -eq 0 ]; then
    fail "$label: the clean run counted no call (${calls:-no count written}): the fault library $lib was not loaded, or the command wrote no file in $f"
    restore
    return
  fi
  rm -rf "$work/new" && cp -a "$f" "$work/new"
  restore
  local n
  for n in $(seq 1 "$calls"); do
    # Odd calls fail with a full disk, even ones with an I/O error.
    errno_name=ENOSPC
    [ $((n % 2)) = 0 ] && errno_name=EIO
    faulty "$n" "$@"
    # shellcheck disable=SC2086
    check "$label, call $n of $calls ($(cut -d' ' -f2 "$work/count") $errno_name)" $targets
    restore
  done
  errno_name=
  echo "$label: $calls calls, each made to fail"
}

# ------------------------------------------------------------- converter
for existing in yes no; do
  rm -rf "$f/out" && mkdir -p "$f/out"
  if [ $existing = yes ]; then
    for x in t c b m v p q; do printf 'previous %s\r\n' "$x" > "$f/out/$x.out"; done
  fi
  o=$f/out
  exercise "ltx2xb3 ($existing)" "$o/t.out" "$conv" -q ltx2xb3 "$in/shelf-label.ltx" "$o/t.out"
  loose=1 exercise "csv2xb3 ($existing)" "$o/c.out" "$conv" -q csv2xb3 "$in/products.csv" "$o/c.out"
  exercise "bmp2xb3 ($existing)" "$o/b.out" "$conv" -q bmp2xb3 "$in/logo.bmp" "$o/b.out"
  exercise "qms2xb3 ($existing)" "$o/m.out" "$conv" -q qms2xb3 "$in/shift.qms" "$o/m.out"
  exercise "preview ($existing)" "$o/v.out" "$conv" -q preview "$in/shelf-label.ltx" "$o/v.out"
  exercise "xb32qpk ($existing)" "$o/q.out" "$conv" -q xb32qpk "$in/label.xb3" "$o/q.out"
  # The download file on the way to the package stays when packaging fails.
  extra="$o/p.XB3" exercise "ltx2qpk ($existing)" "$o/p.out" "$conv" -q ltx2qpk "$in/shelf-label.ltx" "$o/p.out"
done
rm -rf "$f/out"

# ---------------------------------------------------------- settings tool
start_sim
run_cli=("$cli" --dir "$f/tool" -p "QX-7100 Test")
mkdir -p "$f/files"
printf 'previous command file' > "$f/files/c.bin"
printf '[Other]\r\nKey=previous\r\n' > "$f/files/s.dat"
exercise "save-command" "$f/files/c.bin $last" "${run_cli[@]}" save-command "$f/files/c.bin" --offline --auto-off '2 hours'
exercise "save-command (new file)" "$f/files/new.bin $last" "${run_cli[@]}" save-command "$f/files/new.bin" --offline
exercise "export" "$f/files/s.dat $last" "${run_cli[@]}" export "$f/files/s.dat" --offline --position -1
printf '[Property]\r\nFileVersion=100\r\nDriverName=QX-7100\r\n[DisableCheck]\r\nTab_1=0\r\n[Settings]\r\nAutoOff=3\r\nCalibration=4\r\n' \
  > "$in/import.dat"
exercise "import --apply" "$last" "${run_cli[@]}" import "$in/import.dat" --apply
exercise "apply" "$last" "${run_cli[@]}" apply --auto-off '8 hours'

# ------------------------------------------------- full and read-only folders
if mount -t tmpfs -o size=64k qxfull "$work/full" 2>/dev/null || { mkdir -p "$work/full" &&
  mount -t tmpfs -o size=64k qxfull "$work/full" 2>/dev/null; }; then
  mounted+=("$work/full")
  mkdir -p "$work/full/tool/res"
  cp "$f/tool/res/qxdevset_ENU.lng" "$work/full/tool/res/"
  cp "$f/tool/qxdevset.ini" "$last" "$work/full/tool/"
  printf 'previous\r\n' > "$work/full/old.out"
  dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null
  sync
  cp -a "$work/full" "$work/full-before"
  for cmd in "ltx2xb3 $in/shelf-label.ltx" "csv2xb3 $in/products.csv" "bmp2xb3 $in/logo.bmp" \
    "qms2xb3 $in/shift.qms" "xb32qpk $in/label.xb3" "ltx2qpk $in/shelf-label.ltx"; do
    for out in old.out new.out; do
      # shellcheck disable=SC2086
      "$conv" -q $cmd "$work/full/$out" >"$work/out" 2>&1 && fail "full disk: $cmd $out reported success"
      cmp -s "$work/full/old.out" "$work/full-before/old.out" || fail "full disk: $cmd $out changed old.out"
      [ ! -e "$work/full/new.out" ] || fail "full disk: $cmd left new.out"
      [ -z "$(find "$work/full" -name '*.qxtmp-*')" ] || fail "full disk: $cmd left a temporary file"
    done
  done
  for args in "save-command $work/full/old.out --offline" "export $work/full/old.out --offline" \
    "save-command $work/full/new.out --offline" "export $work/full/new.out --offline" "apply --auto-off None"; do
    # shellcheck disable=SC2086
    "$cli" --dir "$work/full/tool" -p "QX-7100 Test" $args </dev/null >"$work/out" 2>&1 &&
      fail "full disk: $args reported success"
    cmp -s "$work/full/old.out" "$work/full-before/old.out" || fail "full disk: $args changed old.out"
    cmp -s "$work/full/tool/qxdevset_QX-7100.ini" "$work/full-before/tool/qxdevset_QX-7100.ini" ||
      fail "full disk: $args changed the last-settings file"
    [ ! -e "$work/full/new.out" ] || fail "full disk: $args left new.out"
    [ -z "$(find "$work/full" -name '*.qxtmp-*')" ] || fail "full disk: $args left a temporary file"
  done

  # Read-only: the same folder, remounted read-only.
  rm -f "$work/full/filler"
  if mount -o remount,ro "$work/full" 2>/dev/null; then
    for cmd in "ltx2xb3 $in/shelf-label.ltx" "csv2xb3 $in/products.csv" "bmp2xb3 $in/logo.bmp" \
      "qms2xb3 $in/shift.qms" "xb32qpk $in/label.xb3" "ltx2qpk $in/shelf-label.ltx"; do
      # shellcheck disable=SC2086
      "$conv" -q $cmd "$work/full/old.out" >"$work/out" 2>&1 && fail "read-only: $cmd reported success"
      cmp -s "$work/full/old.out" "$work/full-before/old.out" || fail "read-only: $cmd changed old.out"
    done
    for args in "save-command $work/full/old.out --offline" "export $work/full/old.out --offline" \
      "apply --auto-off None"; do
      # shellcheck disable=SC2086
      "$cli" --dir "$work/full/tool" -p "QX-7100 Test" $args </dev/null >"$work/out" 2>&1 &&
        fail "read-only: $args reported success"
      cmp -s "$work/full/old.out" "$work/full-before/old.out" || fail "read-only: $args changed old.out"
    done
    echo "full and read-only folders: checked"
  else
    echo "read-only folder: skipped (remount refused)"
  fi
else
  echo "full file system: skipped (cannot mount a tmpfs here; run as root to include it)"
fi

# --------------------------------------- pipes, folders and devices as documents
mkdir -p "$work/odd/dir" "$work/odd/drv"
mkfifo "$work/odd/pipe" "$work/odd/drv/QXm3237a.bin"
odd=("$work/odd/pipe" "$work/odd/dir" /dev/zero)
cp "$in/shelf-label.ltx" "$work/odd/label.ltx"
# Refused: status non-zero, promptly (timeout status 124 means it hung).
refused() {
  local label=$1
  shift
  timeout 10 "$@" </dev/null >"$work/out" 2>&1
  local s=$?
  [ $s = 124 ] && fail "$label: hangs"
  [ $s = 0 ] && fail "$label: accepted"
  [ $s -ge 125 ] && fail "$label: could not run ($s)"
  return 0
}
for p in "${odd[@]}"; do
  for c in ltx2xb3 csv2xb3 bmp2xb3 qms2xb3 xb32qpk ltx2qpk; do
    refused "qxtconv $c from $p" "$conv" "$c" "$p" "$work/odd/out.bin"
    refused "qxtconv $c to $p" "$conv" "$c" "$work/odd/label.ltx" "$p"
  done
  refused "qxtconv inspect $p" "$conv" inspect "$p"
  refused "import $p" "${run_cli[@]}" import "$p"
  refused "export to $p" "${run_cli[@]}" export "$p" --offline
  refused "save-command to $p" "${run_cli[@]}" save-command "$p" --offline
done
[ -p "$work/odd/pipe" ] && [ -d "$work/odd/dir" ] && [ -c /dev/zero ] || fail "a pipe, folder or device was replaced"
# A model data file that is a pipe does not hold up the start.
timeout 10 "$conv" --driver-dir "$work/odd/drv" -q ltx2xb3 "$work/odd/label.ltx" "$work/odd/out.bin" >/dev/null 2>&1
[ $? = 124 ] && fail "a pipe as model data file hangs"
# The settings tool's own files and the host description as pipes.
mkdir -p "$work/odd/tool/res"
mkfifo "$work/odd/tool/qxdevset.ini" "$work/odd/tool/res/qxdevset_ENU.lng" "$work/odd/host.ini"
refused "settings file as a pipe" "$cli" --dir "$work/odd/tool" values
QX_HOST=$work/odd/host.ini refused "host description as a pipe" "$cli" --dir "$f/tool" values
rm "$work/odd/tool/qxdevset.ini" && cp "$f/tool/qxdevset.ini" "$work/odd/tool/"
refused "language file as a pipe" "$cli" --dir "$work/odd/tool" values
mkdir -p "$work/odd/tool2/res"
cp "$f/tool/qxdevset.ini" "$work/odd/tool2/"
cp "$f/tool/res/qxdevset_ENU.lng" "$work/odd/tool2/res/"
mkfifo "$work/odd/tool2/qxdevset_QX-7100.ini"
refused "last-settings file as a pipe" "$cli" --dir "$work/odd/tool2" -p "QX-7100 Test" save-command \
  "$work/odd/c.bin" --offline
[ -p "$work/odd/tool2/qxdevset_QX-7100.ini" ] || fail "the last-settings pipe was replaced"
echo "pipes, folders and devices: checked"

# -------------------------------------------- outputs that name an input
cp "$in/shelf-label.ltx" "$work/odd/same.ltx"
ln -f "$work/odd/same.ltx" "$work/odd/hardlink.ltx"
cp "$work/odd/same.ltx" "$work/odd/same.before"
for out in "$work/odd/same.ltx" "$work/odd/hardlink.ltx" "$work/odd/../odd/same.ltx"; do
  refused "ltx2xb3 onto its template ($out)" "$conv" ltx2xb3 "$work/odd/same.ltx" "$out"
done
cp "$work/odd/same.ltx" "$work/odd/same.XB3"
refused "ltx2qpk whose download file is the template" "$conv" ltx2qpk "$work/odd/same.XB3" "$work/odd/same.qpk"
cmp -s "$work/odd/same.ltx" "$work/odd/same.before" && cmp -s "$work/odd/same.XB3" "$work/odd/same.before" ||
  fail "a template was overwritten"
cp "$f/tool/qxdevset.ini" "$work/settings.before"
for own in "$f/tool/qxdevset.ini" "$f/tool/res/qxdevset_ENU.lng" "$last"; do
  cp "$own" "$work/own.before"
  refused "export onto $own" "${run_cli[@]}" export "$own" --offline
  refused "save-command onto $own" "${run_cli[@]}" save-command "$own" --offline
  cmp -s "$own" "$work/own.before" || fail "$own was overwritten"
done
echo "outputs naming an input: checked"

# --------------------------------------------------- values outside the lists
printf '[Property]\r\nFileVersion=100\r\nDriverName=QX-7100\r\n[DisableCheck]\r\nTab_1=0\r\n[Settings]\r\nAutoOff=12345\r\nCalibration=-9\r\n' \
  > "$in/outside.dat"
cp "$last" "$work/last.before"
before=$(wire_size)
refused "import --apply of values outside the lists" "${run_cli[@]}" import "$in/outside.dat" --apply
grep -q 'AutoOff=12345' "$work/out" && grep -q 'Calibration=-9' "$work/out" || fail "refusal names key and value: $(cat "$work/out")"
[ "$(wire_size)" = "$before" ] || fail "import --apply sent bytes for values outside the lists"
printf '[Property]\r\nFileVersion=100\r\nDriverName=QX-7100\r\n[DisableCheck]\r\nTab_1=0\r\n[Settings]\r\nAutoOff=1\r\nCalibration=-9\r\n' \
  > "$last"
cp "$last" "$work/last.before"
refused "save-command with a last-settings value outside the list" "${run_cli[@]}" save-command "$f/files/out.bin" --offline
grep -q 'Calibration=-9' "$work/out" || fail "save-command refusal: $(cat "$work/out")"
[ ! -e "$f/files/out.bin" ] || fail "save-command wrote a file for a value outside the list"
cmp -s "$last" "$work/last.before" || fail "save-command changed the last-settings file"
start_sim --auto-off 99
before=$(wire_size)
refused "apply keeping a printer value outside the list" "${run_cli[@]}" apply --position 0
grep -q 'AutoOff=99' "$work/out" || fail "apply refusal: $(cat "$work/out")"
# Only the read of the current settings went out, no set command.
if tail -c +$((before + 1)) "$work/wire.bin" | od -An -tx1 -v | tr -d ' \n' | grep -q '1b69554100'; then
  fail "apply sent a set command for a value outside the list"
fi
echo "values outside the lists: checked"

if [ $failures -gt 0 ]; then
  echo "fault suite: $failures failure(s)"
  exit 1
fi
echo "fault suite: passed"
