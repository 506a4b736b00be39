#!/usr/bin/env bash
# End-to-end test of the settings program qxdevset.exe under Wine on a
# virtual X display, against the printer simulator of the portable build.
#
# Usage: tools/wine-gui/gui-e2e.sh PORTABLE_BUILD WINDOWS_BUILD
#   e.g. tools/wine-gui/gui-e2e.sh build/native build/win64
#
# Xvfb runs on a free display; a Wine prefix of its own (WINDOWS_BUILD/
# gui-wineprefix) shows every window inside one virtual desktop, so that Wine
# draws the frames and decides activation itself. Printers of our own making
# are added to Wine's spooler, the model identifier goes into the registry,
# the stand-in port library carries port USB001 to the simulator, and
# qxgui-probe.exe (probe.cpp) starts the program, drives it with window
# messages and synthetic input and reads its windows back. Message texts are
# compared with the English string table source. Screenshots of the dialogs
# go to WINDOWS_BUILD/gui-screens/, the program's folder and logs to
# WINDOWS_BUILD/gui-e2e/ (both under QX_GUI_OUT instead when it is set). Every
# wait is bounded; exits 0 when all cases passed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
native=$(cd "$1" && pwd)/bin
build=$(cd "$2" && pwd)
win=$build/bin
lng=$top/devset/res/strings_enu.lng
# The About box shows the project version.
version=$(sed -n 's/^project(qxsuite VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
wine_run=$top/scripts/wine-run
# The Wine programs outside the probe session are bounded one by one.
# shellcheck source=scripts/limits.sh
source "$top/scripts/limits.sh"
out=${QX_GUI_OUT:-$build}
work=$out/gui-e2e
screens=$out/gui-screens
rm -rf "$work" "$screens"
mkdir -p "$work" "$screens"

# The program's resource ids (dialogs, controls, menu commands, strings) as
# shell variables, generated from the one header the program is built with.
sed -nE 's/^#define[[:space:]]+([A-Z][A-Z0-9_]*)[[:space:]]+([0-9]+|0x[0-9A-Fa-f]+)[[:space:]]*$/\1=\2/p' \
  "$top/devset/res/resource.h" >"$work/resource-ids.sh"
grep -q '^IDC_TABS=' "$work/resource-ids.sh" || { echo "gui-e2e: no ids read from devset/res/resource.h"; exit 1; }
# shellcheck source=/dev/null
. "$work/resource-ids.sh"

for f in qxdevset.exe qxgui-probe.exe qxsim-addprinter.exe qxportio.dll res/qxdevset_ENU.dll; do
  [ -f "$win/$f" ] || { echo "gui-e2e: $win/$f is missing"; exit 1; }
done
[ -x "$native/qxprinter-sim" ] || { echo "gui-e2e: $native/qxprinter-sim is missing"; exit 1; }

xvfb='' sim='' probe_pid='' saved_dialog_server=''
# The class registration of the shell's save dialog (changed by case 23).
save_dialog_key='HKLM\Software\Classes\CLSID\{C0B4E2F3-BA21-4773-8DBA-335EC946EB8B}\InprocServer32'
# shellcheck source=tools/wine-gui/probe-client.sh
source "$here/probe-client.sh"
cleanup() {
  [ -n "$probe_pid" ] && { probe_send kill; probe_send quit; } 2>/dev/null
  [ -n "$saved_dialog_server" ] &&
    timeout 60 "$wine_run" "$win/qxgui-probe.exe" setup "$save_dialog_key" "" "$saved_dialog_server"
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# --- display, prefix, printers ------------------------------------------------

start_display "$work" || { echo "gui-e2e: Xvfb did not start"; exit 1; }
# QX_GUI_PREFIX: another prefix (the package suite installs the program
# there with its installer and runs a case against that installation).
export WINEPREFIX=${QX_GUI_PREFIX:-$build/gui-wineprefix}
export WINEDEBUG=-all
# Wine chooses the graphics driver of a session once, when its desktop
# starts. A session of this prefix still running from a program started
# without this display (the caller's last console program keeps it about
# 2 s) has none: every window the program makes in it fails, and it ends
# without showing one. Such a session is awaited to its end first.
timeout 60 wineserver -w ||
  { echo "gui-e2e: a Wine session of $WINEPREFIX does not end; it has no display for the program"; exit 1; }
echo "display $DISPLAY, prefix $WINEPREFIX"

# The application folder as installed: program, language module, settings
# file, and the stand-in port library. QX_GUI_APP_DIR: a folder an installer
# wrote, which gets only the stand-in port library (the caller removes it).
app=${QX_GUI_APP_DIR:-$work/app}
if [ -n "${QX_GUI_APP_DIR:-}" ]; then
  cp "$win/qxportio.dll" "$app/"
else
  mkdir -p "$app/res"
  cp "$win/qxdevset.exe" "$win/qxportio.dll" "$app/"
  cp "$win/res/qxdevset_ENU.dll" "$app/res/"
  # English under every locale the caller sets (its [LangString] leads all
  # of them there): the checks compare the English texts.
  sed -e '/^\[LangString\]/,/^\[/{/^\[/!d}' -e '/^\[LangString\]/a default=ENU' \
    "$top/examples/devset/qxdevset.ini" >"$app/qxdevset.ini"
fi

regkey='HKLM\SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100'
timeout 180 "$wine_run" "$win/qxgui-probe.exe" setup 'HKCU\Software\Wine\Explorer' Desktop Default \
  'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768 "$regkey" ModelID QX-7100 ||
  { echo "gui-e2e: prefix set-up failed"; exit 1; }
# Printers: the one on the simulator, one working offline whose name sorts
# first, one on a parallel port, and one of a driver outside the model list.
# Every case relies on all four: one that cannot be added ends the run.
add_printer() {
  bounded "$QX_LIMIT_WINE" "$wine_run" "$win/qxsim-addprinter.exe" "$@" >/dev/null ||
    { echo "gui-e2e: FAIL: printer $1 could not be added to Wine's spooler"; exit 1; }
}
add_printer "QX-7100 GUI" QX-7100 USB001
add_printer "QX-7100 A-Offline" QX-7100 USB002 0x400
add_printer "QX-7100 Parallel" QX-7100 LPT1:
add_printer "Other Printer" "Other Driver" USB003

# --- simulator ----------------------------------------------------------------

control=$work/printer.ini
record=$work/record.bin
printf '[Printer]\nState=on\n' >"$control"
"$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --auto-off 24 --calibration 3 --reset-silence 200 \
  --record "$record" --control "$control" --endpoint-file "$work/endpoint" >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do [ -s "$work/endpoint" ] && break; sleep 0.05; done
[ -s "$work/endpoint" ] || { echo "gui-e2e: simulator did not start"; exit 1; }
endpoint=$(cat "$work/endpoint")
export QX_PORTIO_MAP="USB001=$endpoint;USB002=$endpoint;USB003=$endpoint"

# Printer state through the simulator's control file (read again within
# 50 ms of a change).
printer() {
  printf '[Printer]\n' >"$control.new"
  for kv in "$@"; do printf '%s\n' "$kv" >>"$control.new"; done
  mv "$control.new" "$control"
  sleep 0.3
}
hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//' | tr a-f A-F; }
mark() { mark=$(stat -c %s "$record" 2>/dev/null || echo 0); }
since() { tail -c +$((mark + 1)) "$record" >"$work/since.bin"; hex "$work/since.bin"; }
count() { grep -o "$1" <<<"$2" | wc -l; }

# --- probe session ----------------------------------------------------------------

coproc PROBE { exec timeout 900 "$wine_run" "$win/qxgui-probe.exe" 2>"$work/probe.err"; }
# shellcheck disable=SC2153 # PROBE_PID is set by coproc
probe_pid=$PROBE_PID

failures=0 case_name=
# case_ TITLE: starts a case; a message box left open by an earlier case
# is closed first, so that one fault does not run on into the next cases.
case_() {
  case_name=$1
  echo "--- $1"
  for _ in 1 2 3; do
    probe msgbox 100 || break
    echo "note: closing a message box left open: $(get text)"
    probe press "$(get hwnd)" 1
    probe gone "$(get hwnd)" 5000
  done
}
fail() { echo "FAIL [$case_name] $*"; failures=$((failures + 1)); return 1; }
ok() { echo "ok   [$case_name] $*"; }

# The string table entry ID in its quoted source form.
msg() { sed -n "s/^$1[[:space:]][[:space:]]*\(\".*\"\)[[:space:]]*$/\1/p" "$lng"; }

shot() { # shot NAME HWND
  local sx sy sw sh
  probe rect "$2" || return 0
  read -r sx sy sw sh <<<"${R[0]}"
  timeout 20 import -display "$DISPLAY" -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage "$screens/$1.png" 2>/dev/null ||
    echo "note: no screenshot $1"
}

winpath() { echo "Z:${1//\//\\}"; }
exe=$(winpath "$app/qxdevset.exe")
pid=
start() { # start TAIL: the program with this command line after its name
  probe start "$exe" "$1" || { fail "cannot start: ${R[*]}"; return 1; }
  pid=$(get pid)
}
ended() { # ended [TIMEOUT]: the program ended; its exit code in $code
  probe exit "$pid" "${1:-20000}" || { fail "the program did not end: ${R[*]}"; probe kill; return 1; }
  code=$(get exit)
}
# expect_box TEXT ICON CAPTION [BUTTON [SHOT]]: the next message box shows
# TEXT (quoted form) with ICON and CAPTION; BUTTON (default 1) closes it.
expect_box() {
  probe msgbox 50000 || { fail "no message box (expected $1)"; return 1; }
  local h text icon caption r=0
  h=$(get hwnd) text=$(get text) icon=$(get icon) caption=$(get caption) boxbuttons=$(get buttons)
  [ -n "${5:-}" ] && shot "$5" "$h"
  [ "$text" = "$1" ] || { fail "message box text $text, expected $1"; r=1; }
  [ "$icon" = "$2" ] || { fail "message box icon $icon, expected $2 (text $text)"; r=1; }
  [ "$caption" = "\"$3\"" ] || { fail "message box caption $caption, expected \"$3\""; r=1; }
  probe press "$h" "${4:-1}"
  [ -n "${QX_GUI_DEBUG:-}" ] && echo "pressed ${4:-1} on $h: ${R[*]}"
  probe gone "$h" 10000 || fail "message box stays open"
  [ -n "${QX_GUI_DEBUG:-}" ] && { probe windows; printf '  %s\n' "${R[@]}"; }
  return $r
}
no_box() { # no_box MS: no message box comes within MS
  if probe msgbox "$1"; then fail "unexpected message box: $(get text)"; probe press "$(get hwnd)" 1; return 1; fi
  return 0
}
main=
main_dialog() { # main_dialog: waits for the main dialog, its handle in $main
  probe dialog "Device settings" "$IDC_TABS" 30000 || {
    local why=${R[*]}
    # A program that ended without its dialog could not make a window.
    probe exit "$pid" 0 && why="$why; the program ended (exit $(get exit))"
    fail "no main dialog: $why"
    return 1
  }
  main=$(get hwnd)
}
# wait_idle: the main dialog is enabled again (no progress dialog or box).
wait_idle() {
  for _ in $(seq 100); do
    probe state "$main" && [[ "${R[0]}" == *"enabled 1"* ]] && return 0
    sleep 0.2
  done
  fail "the main dialog stays disabled"
}
combo_sel() { probe combo "$1" "$2" && get sel; }
progress() { # progress TEXT [SHOT]: a progress dialog with TEXT appears
  probe dialog Progress "$IDC_PROGRESS_BAR" 20000 || { fail "no progress dialog"; return 1; }
  local h
  h=$(get hwnd)
  probe text "$h" "$IDC_PROGRESS_TEXT"
  [ "${R[0]}" = "$1" ] || fail "progress text ${R[0]}, expected $1"
  [ -n "${2:-}" ] && shot "$2" "$h"
  progress_hwnd=$h
}
last_settings=$app/qxdevset_QX-7100.ini
settings_hash() { md5sum "$app/qxdevset.ini" | cut -d' ' -f1; }
ini_value() { { tr -d '\r' <"$1"; } 2>/dev/null | sed -n "s/^$2=//p" | head -1; }
# wait_ini FILE KEY VALUE: the program writes the value within 15 s (it
# writes after its dialog has gone, and flushes the file to disk first, which
# takes seconds on a machine busy writing a build).
wait_ini() {
  for _ in $(seq 75); do [ "$(ini_value "$1" "$2")" = "$3" ] && return 0; sleep 0.2; done
  return 1
}

# --- cases (QX_GUI_CASES: the numbers to run, default all) -----------------------

case_01() {
  case_ "start-up with a printer name (blanks around it)"
  mark
  start "  QX-7100 GUI  "
  progress "$(msg "$IDS_PROGRESS_RETRIEVING")" progress && ok "current settings read under the progress dialog"
  main_dialog && {
    shot main "$main"
    wait_idle
    no_box 500 && ok "start-up read succeeded silently"
    probe combo "$main" "$IDC_PRINTER_LIST"
    [ "$(get sel)" != -1 ] && [[ " ${R[*]} " == *"\"QX-7100 GUI\""* ]] || fail "printer list: ${R[*]}"
    probe text "$main" "$IDC_PRINTER_LIST"
    [ "${R[0]}" = '"QX-7100 GUI"' ] && ok "printer QX-7100 GUI selected" || fail "selected printer ${R[0]}"
    [[ " ${R[*]} " != *"Other Printer"* ]] || fail "a printer of another driver is listed"
    # The simulator holds auto power-off 24 (4 hours, entry 3) and print
    # position 3 (+1, entry 1).
    [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 3 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 1 ] && ok "page shows the printer's values" ||
      fail "page selections $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION"), expected 3 1"
    probe combo "$main" "$IDC_AUTO_OFF"
    [ "$(get count)" = 6 ] && [ "$(get 'item 1')" = "$(msg 1016)" ] || fail "auto power-off entries: ${R[*]}"
    rec=$(since)
    [ "$(count '1B 69 53' "$rec")" -ge 1 ] && [ "$(count '1B 69 55 41 01' "$rec")" = 1 ] &&
      [ "$(count '1B 69 55 6D 01' "$rec")" = 1 ] && ok "status request and both queries reached the printer" ||
      fail "bytes at start-up: $rec"
    probe tab "$main" "$IDC_TABS"
    [ "${R[0]}" = "sel 0 count 1" ] || fail "tabs: ${R[0]}"
    # The start-up read runs before the dialog is shown; once it is, the
    # focus goes to the tab control.
    probe focus "$main"
    [ "$(get focus)" = "$IDC_TABS SysTabControl32" ] && ok "the tab control has the focus after the start-up" ||
      fail "after the start-up the focus is on $(get focus), not on the tab control"
    probe text "$main" "$IDC_APPLY"
    [ "${R[0]}" = '"Apply"' ] || fail "split button text ${R[0]}"
  }
}

case_02() {
  case_ "layout of the main dialog against its template"
  if probe layout "$main" main; then ok "every control where the template puts it"; else
    printf '  %s\n' "${R[@]}"; fail "layout differs"; fi
}

case_03() {
  case_ "second copy brings the first to the front"
  probe selftest "another window in front" 0
  probe msgbox 10000 && other=$(get hwnd) && probe activate "$other"
  start "QX-7100 Parallel"
  if ended 30000; then
    for _ in $(seq 15); do
      probe foreground
      [[ "${R[0]}" == "hwnd $main "* ]] && break
      sleep 0.2
    done
    [[ "${R[0]}" == "hwnd $main "* ]] && ok "the first copy is in front" || fail "foreground: ${R[0]}"
    [ -n "${other:-}" ] && probe press "$other" 1 && probe gone "$other" 5000
    no_box 300 && ok "second copy ended silently (exit $code)"
  fi
}

case_04() {
  case_ "Ctrl+Tab and Ctrl+Shift+Tab with one tab"
  probe activate "$main"
  probe key ctrl+tab && sleep 0.3
  probe tab "$main" "$IDC_TABS"; t1=${R[0]}
  probe focus "$main"; f1=$(get focus)
  probe key ctrl+shift+tab && sleep 0.3
  probe tab "$main" "$IDC_TABS"; t2=${R[0]}
  [ "$t1" = "sel 0 count 1" ] && [ "$t2" = "sel 0 count 1" ] && [ "$f1" = "$IDC_TABS SysTabControl32" ] &&
    ok "the one tab stays selected and holds the focus" || fail "after Ctrl+Tab: $t1 / $f1; after Ctrl+Shift+Tab: $t2"
}

case_05() {
  case_ "current settings"
  printer State=on AutoOff=48 Calibration=1
  mark
  probe press "$main" "$IDC_CURRENT"
  progress "$(msg "$IDS_PROGRESS_RETRIEVING")"
  expect_box "$(msg "$IDS_CURRENT_OK")" information "Device settings" 1 msgbox-information && ok "6501 shown"
  [ -n "${QX_GUI_DEBUG:-}" ] && { for _ in 1 2 3 4 5 6; do probe windows; printf '  %s\n' "${R[@]}"; sleep 0.5; done; }
  wait_idle
  [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 4 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 3 ] && ok "page shows 8 hours and -1" ||
    fail "page selections $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION"), expected 4 3"
}

case_06() {
  case_ "apply through the split button's main zone (one click applies once)"
  probe select "$main" "$IDC_AUTO_OFF" 1 # 1 hour = 6
  probe select "$main" "$IDC_CALIBRATION" 0 # +2 = 4
  rm -f "$last_settings"
  mark
  probe activate "$main"
  probe click "$main" "$IDC_APPLY" 10 -7
  progress "$(msg "$IDS_PROGRESS_APPLYING")" && {
    # Centred on the main dialog.
    probe rect "$main"; read -r mx my mw mh <<<"${R[0]}"
    probe rect "$progress_hwnd"; read -r px py pw ph <<<"${R[0]}"
    dx=$((px - (mx + (mw - pw) / 2))) dy=$((py - (my + (mh - ph) / 2)))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] && ok "progress dialog centred on the main dialog" ||
      fail "progress dialog at $px,$py, main at $mx,$my ${mw}x$mh"
    probe state "$main"
    [[ "${R[0]}" == *"enabled 0"* ]] && ok "main dialog disabled while it runs" || fail "main dialog during apply: ${R[0]}"
  }
  expect_box "$(msg "$IDS_APPLY_OK")" information "Device settings" && ok "6502 shown"
  wait_idle
  rec=$(since)
  [ "$(count '1B 69 55 41 00 06' "$rec")" = 1 ] && [ "$(count '1B 69 55 6D 00 04' "$rec")" = 1 ] &&
    ok "both settings sent exactly once" || fail "bytes of the apply: $rec"
  wait_ini "$last_settings" AutoOff 1 && [ "$(ini_value "$last_settings" AutoOff)" = 1 ] &&
    [ "$(ini_value "$last_settings" Calibration)" = 0 ] && [ "$(ini_value "$last_settings" DriverName)" = QX-7100 ] &&
    ok "last settings stored" || fail "last-settings file: $(cat "$last_settings" 2>/dev/null)"
  # The button's own click notification (Enter on the dialog gives one)
  # still applies after a press of the main zone.
  probe press "$main" "$IDC_APPLY"
  expect_box "$(msg "$IDS_APPLY_OK")" information "Device settings" && ok "the click notification applies after a mouse apply"
  wait_idle
}

case_07() {
  case_ "apply by the menu and by Space on the button"
  probe select "$main" "$IDC_AUTO_OFF" 2 # 2 hours = 12
  mark
  probe command "$main" "$ID_FILE_APPLY"
  expect_box "$(msg "$IDS_APPLY_OK")" information "Device settings" && ok "menu apply: $IDS_APPLY_OK"
  wait_idle
  [ "$(count '1B 69 55 41 00 0C' "$(since)")" = 1 ] || fail "menu apply bytes: $(since)"
  mark
  probe activate "$main"
  probe setfocus "$main" "$IDC_APPLY" && sleep 0.3
  probe key space
  expect_box "$(msg "$IDS_APPLY_OK")" information "Device settings" && ok "Space on the focused button: $IDS_APPLY_OK"
  wait_idle
  [ "$(count '1B 69 55 41 00 0C' "$(since)")" = 1 ] || fail "Space apply bytes: $(since)"
  probe activate "$main"
  probe setfocus "$main" "$IDC_APPLY" && sleep 0.3
  probe key down
  if probe popupmenu 10000; then
    ok "Down on the focused button opens the drop-down menu"
    probe key escape
    for _ in $(seq 20); do probe popupmenu 100 || break; sleep 0.2; done
  else
    fail "Down did not open the menu"
  fi
}

case_08() {
  case_ "the split button's drop-down zone offers only the command file"
  mark
  probe activate "$main"
  autooff=$(printf '%02X' "$(cut -d' ' -f$(($(combo_sel "$main" "$IDC_AUTO_OFF") + 1)) <<<'0 6 12 24 48 72')")
  probe click "$main" "$IDC_APPLY" -8 -7
  if probe popupmenu 10000; then
    menu=$(get hwnd)
    read -r _ _ mw mh <<<"$(get rect)"
    shot apply-menu "$menu"
    [ "$mh" -le 34 ] && ok "the menu holds one item (${mw}x$mh)" || fail "menu size ${mw}x$mh: more than one item"
    probe click "$menu" 0 20 8
    if probe filedialog 20000; then
      fd=$(get hwnd)
      [ "$(get kind)" = item ] && ok "the shell's item dialog" || fail "file dialog kind $(get kind), expected item"
      [ "$(get name)" = '"qx-7100ut"' ] && ok "default name from the model identifier" || fail "file name $(get name)"
      [ "$(get filter)" = '"Command Files (*.bin)"' ] || fail "filter $(get filter)"
      shot file-save "$fd"
      cmdfile=$work/settings.bin
      probe filename "$fd" "$(winpath "$cmdfile")"
      probe press "$fd" 1
      probe gone "$fd" 10000 || fail "file dialog stays open"
      no_box 1500
      for _ in $(seq 20); do [ -s "$cmdfile" ] && break; sleep 0.2; done
      [ "$(hex "$cmdfile" 2>/dev/null)" = "1B 69 61 01 1B 69 55 4F 10 34 60 00 0C 00 00 00 00 00 00 00 1B 69 55 41 00 $autooff" ] &&
        ok "command file written" || fail "command file: $(hex "$cmdfile" 2>/dev/null)"
    else
      fail "no save dialog from the drop-down item: ${R[*]}"
    fi
    [ -z "$(since)" ] && ok "nothing sent to the printer" || fail "drop-down zone sent $(since)"
  else
    fail "no drop-down menu"
  fi
  wait_idle
}

case_09() {
  case_ "reset to factory defaults with its confirmation"
  mark
  probe command "$main" "$ID_TOOLS_RESET"
  expect_box "$(msg "$IDS_CONFIRM_RESET")" none "Device settings" 2 msgbox-confirm && ok "confirmation 6002, cancelled"
  [ "$boxbuttons" = "1 2" ] || fail "confirmation buttons $boxbuttons"
  sleep 0.5
  [ -z "$(since)" ] && ok "cancel sends nothing" || fail "cancelled reset sent $(since)"
  probe command "$main" "$ID_TOOLS_RESET"
  expect_box "$(msg "$IDS_CONFIRM_RESET")" none "Device settings" 1
  progress "$(msg "$IDS_PROGRESS_INITIALIZING")"
  expect_box "$(msg "$IDS_RESET_OK")" information "Device settings" && ok "6505 shown"
  wait_idle
  [ "$(count '1B 69 55 69' "$(since)")" = 1 ] && ok "reset command sent once" || fail "reset bytes: $(since)"
}

case_22() {
  case_ "print printer information (command 32789)"
  mark
  probe command "$main" "$ID_PRINT_PRINTER_INFO"
  expect_box "$(msg "$IDS_CONFIRM_PRINT_INFO")" none "Device settings" 2 && ok "confirmation 6008, cancelled"
  sleep 0.5
  [ -z "$(since)" ] || fail "cancelled print information sent $(since)"
  probe command "$main" "$ID_PRINT_PRINTER_INFO"
  expect_box "$(msg "$IDS_CONFIRM_PRINT_INFO")" none "Device settings" 1
  expect_box "$(msg "$IDS_COMMAND_SENT")" information "Device settings" && ok "6504 shown"
  wait_idle
  [ "$(count '1B 69 55 4E' "$(since)")" = 1 ] && ok "print information command sent once" || fail "bytes: $(since)"
}

case_10() {
  case_ "export and import through the file dialogs"
  probe select "$main" "$IDC_AUTO_OFF" 5 # 12 hours
  probe select "$main" "$IDC_CALIBRATION" 4 # -2
  export_file=$work/exported.dat
  probe command "$main" "$ID_FILE_EXPORT"
  if probe filedialog 20000; then
    fd=$(get hwnd)
    [ "$(get kind)" = item ] || fail "export dialog kind $(get kind), expected item"
    [ "$(get name)" = '"qx-7100ut"' ] || fail "export file name $(get name)"
    [ "$(get filter)" = '"Config Files (*.dat)"' ] || fail "export filter $(get filter)"
    probe filename "$fd" "$(winpath "$export_file")"
    probe press "$fd" 1
    probe gone "$fd" 10000
    no_box 1500 && wait_ini "$export_file" FileVersion 100 && [ "$(ini_value "$export_file" AutoOff)" = 5 ] && [ "$(ini_value "$export_file" Calibration)" = 4 ] &&
      [ "$(ini_value "$export_file" Tab_1)" = 0 ] && [ "$(ini_value "$export_file" FileVersion)" = 100 ] &&
      ok "exported silently" || fail "exported file: $(cat "$export_file" 2>/dev/null)"
    wait_ini "$last_settings" AutoOff 5 || fail "export did not update the last settings"
  else
    fail "no export dialog"
  fi
  probe select "$main" "$IDC_AUTO_OFF" 0
  probe select "$main" "$IDC_CALIBRATION" 2
  probe command "$main" "$ID_FILE_IMPORT"
  if probe filedialog 20000; then
    fd=$(get hwnd)
    [ "$(get kind)" = item ] || fail "import dialog kind $(get kind), expected item"
    [ "$(get filter)" = '"Config Files (*.dat)"' ] || fail "import filter $(get filter)"
    shot file-open "$fd"
    probe filename "$fd" "$(winpath "$export_file")"
    probe press "$fd" 1
    probe gone "$fd" 10000
    no_box 1500 && [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 5 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 4 ] &&
      ok "imported silently, page shows the file's selections" ||
      fail "after import: $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION")"
  else
    fail "no import dialog"
  fi
  # A file of another model is refused with 5025 and changes nothing.
  sed 's/^DriverName=.*/DriverName=QX-7100W/' "$export_file" >"$work/other.dat"
  probe select "$main" "$IDC_AUTO_OFF" 1
  probe command "$main" "$ID_FILE_IMPORT"
  if probe filedialog 20000; then
    fd=$(get hwnd)
    probe filename "$fd" "$(winpath "$work/other.dat")"
    probe press "$fd" 1
    expect_box "$(msg "$IDS_IMPORT_WRONG_PRINTER")" error "Device settings" && ok "another model's file: $IDS_IMPORT_WRONG_PRINTER"
    [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 1 ] || fail "refused import changed the page"
  fi
  wait_idle
}

case_23() {
  case_ "the common dialog when the shell's item dialog cannot be created"
  # Its class registration points at a library that does not exist, for
  # this case only (restored below, and on exit).
  probe regget "$save_dialog_key" "" && saved_dialog_server=$(get value) ||
    { fail "no registration of the save dialog: ${R[*]}"; return; }
  probe regset "$save_dialog_key" "" qx-missing-dialog.dll
  fallback_file=$work/fallback.dat
  probe command "$main" "$ID_FILE_EXPORT"
  if probe filedialog 20000; then
    fd=$(get hwnd)
    [ "$(get kind)" = common ] && ok "the common dialog instead" || fail "file dialog kind $(get kind), expected common"
    [ "$(get name)" = '"qx-7100ut"' ] && [ "$(get filter)" = '"Config Files (*.dat)"' ] &&
      ok "same default name and filter" || fail "name $(get name), filter $(get filter)"
    shot file-save-common "$fd"
    probe filename "$fd" "$(winpath "$fallback_file")"
    probe press "$fd" 1
    probe gone "$fd" 10000
    no_box 1500 && wait_ini "$fallback_file" FileVersion 100 && ok "exported through the common dialog" ||
      fail "exported file: $(cat "$fallback_file" 2>/dev/null)"
  else
    fail "no file dialog without the item dialog"
  fi
  probe regset "$save_dialog_key" "" "$saved_dialog_server" && saved_dialog_server=
  wait_idle
}

case_11() {
  case_ "option settings"
  before=$(ini_value "$app/qxdevset.ini" NoDisplayStartupError)
  probe command "$main" "$ID_TOOLS_OPTIONS"
  if probe dialog "Option Settings" "$IDC_NO_DISPLAY" 10000; then
    od=$(get hwnd)
    shot option "$od"
    probe layout "$od" option || { printf '  %s\n' "${R[@]}"; fail "option dialog layout"; }
    probe check "$od" "$IDC_NO_DISPLAY"
    [ "$(get checked)" = 0 ] || fail "box ticked for the value $before"
    probe check "$od" "$IDC_NO_DISPLAY" 1
    probe press "$od" 1
    probe gone "$od" 10000
    wait_ini "$app/qxdevset.ini" NoDisplayStartupError 1 && ok "OK with the box ticked writes 1" ||
      fail "NoDisplayStartupError=$(ini_value "$app/qxdevset.ini" NoDisplayStartupError)"
  fi
  probe command "$main" "$ID_TOOLS_OPTIONS"
  if probe dialog "Option Settings" "$IDC_NO_DISPLAY" 10000; then
    od=$(get hwnd)
    probe check "$od" "$IDC_NO_DISPLAY"
    [ "$(get checked)" = 1 ] || fail "box not ticked for 1"
    probe check "$od" "$IDC_NO_DISPLAY" 0
    probe press "$od" 2
    probe gone "$od" 10000
    sleep 1
    [ "$(ini_value "$app/qxdevset.ini" NoDisplayStartupError)" = 1 ] && ok "Cancel writes nothing" || fail "Cancel wrote"
  fi
  probe command "$main" "$ID_TOOLS_OPTIONS"
  if probe dialog "Option Settings" "$IDC_NO_DISPLAY" 10000; then
    od=$(get hwnd)
    probe check "$od" "$IDC_NO_DISPLAY" 0
    probe press "$od" 1
    probe gone "$od" 10000
    wait_ini "$app/qxdevset.ini" NoDisplayStartupError 0 || fail "clearing the box did not write 0"
  fi
}

case_12() {
  case_ "about"
  for how in menu system; do
    if [ $how = menu ]; then probe command "$main" "$ID_HELP_ABOUT"; else probe post "$main" 0x112 "$IDM_ABOUTBOX" 0; fi
    if probe dialog "Version Information" "$IDC_VERSION" 10000; then
      ad=$(get hwnd)
      [ $how = menu ] && { shot about "$ad"; probe layout "$ad" about || { printf '  %s\n' "${R[@]}"; fail "about layout"; }; }
      probe text "$ad" "$IDC_VERSION"; v=${R[0]}
      probe text "$ad" "$IDC_NOTICE"; n=${R[0]}
      [ "$v" = "\"Version $version\"" ] && [ "$n" = '"Copyright (C) 2014"' ] && ok "about from the $how menu: $v $n" ||
        fail "about texts $v $n"
      probe press "$ad" 1
      probe gone "$ad" 10000 || fail "about stays open"
    else
      fail "no about dialog from the $how menu"
    fi
  done
}

case_13() {
  case_ "a printer that does not answer; the dialog stays usable"
  printer State=off
  probe press "$main" "$IDC_CURRENT"
  expect_box "$(msg "$IDS_CURRENT_FAILED")" error "Device settings" && ok "current settings: $IDS_CURRENT_FAILED"
  wait_idle
  probe command "$main" "$ID_FILE_APPLY"
  # With no answer the apply runs through all its port windows first.
  probe msgbox 100000
  expect_box "$(msg "$IDS_APPLY_FAILED")" error "Device settings" && ok "apply: $IDS_APPLY_FAILED"
  wait_idle
  printer State=on
}

case_14() {
  case_ "the simulator drops the connection in the middle of an apply"
  cp "$last_settings" "$work/last.before"
  probe select "$main" "$IDC_AUTO_OFF" 3
  printer State=on DropAfter=12
  probe command "$main" "$ID_FILE_APPLY"
  h=
  probe msgbox 45000 && t=$(get text) && h=$(get hwnd)
  if [ -n "${h:-}" ]; then
    [ "$t" != "$(msg "$IDS_APPLY_OK")" ] && [ "$(get icon)" = error ] && ok "failure shown: $t" || fail "after a dropped connection: $t"
    probe press "$h" 1
    probe gone "$h" 10000
  fi
  wait_idle
  cmp -s "$last_settings" "$work/last.before" && ok "last settings kept" || fail "a failed apply changed the last settings"
  printer State=on
}

case_15() {
  case_ "Escape closes the program"
  probe activate "$main"
  probe key escape
  ended 20000 && ok "ended by Escape (exit $code)"

}

case_16() {
  case_ "printer name in quotation marks"
  start '"QX-7100 GUI"'
  expect_box "$(msg "$IDS_PRINTER_NOT_FOUND")" error Error 1 msgbox-error && ok "5002"
  ended && no_box 200
}

case_17() {
  case_ "printer of a driver outside the model list"
  start "Other Printer"
  expect_box "$(msg "$IDS_PRINTER_NOT_FOUND")" error Error && ok "5002"
  ended
}

case_18() {
  case_ "no printer name: the selection dialog"
  start ""
  if probe dialog "Device settings" "$IDC_SELECT_LIST" 30000; then
    sd=$(get hwnd)
    shot select "$sd"
    probe layout "$sd" select || { printf '  %s\n' "${R[@]}"; fail "selection dialog layout"; }
    probe combo "$sd" "$IDC_SELECT_LIST"
    entries=$(printf '%s\n' "${R[@]}" | sed -n 's/^item [0-9]* //p' | tr '\n' ' ')
    [ "$entries" = '"QX-7100 A-Offline" "QX-7100 GUI" "QX-7100 Parallel" ' ] || fail "entries $entries"
    probe text "$sd" "$IDC_SELECT_LIST"
    [ "${R[0]}" = '"QX-7100 GUI"' ] && ok "the offline printer is passed over" || fail "preselected ${R[0]}"
    probe press "$sd" 2
    ended && no_box 300 && ok "Cancel ends silently"
  else
    fail "no selection dialog"
  fi
  start ""
  if probe dialog "Device settings" "$IDC_SELECT_LIST" 30000; then
    probe press "$(get hwnd)" 1
    main_dialog && {
      probe text "$main" "$IDC_PRINTER_LIST"
      [ "${R[0]}" = '"QX-7100 GUI"' ] && ok "OK starts on the selected printer" || fail "printer ${R[0]}"
      wait_idle
      probe press "$main" "$IDC_EXIT"
      ended && ok "Exit ends the program"
    }
  fi
}

case_19() {
  case_ "printer on a parallel port"
  start "QX-7100 Parallel"
  t=$(printf '"%s\\n%s"' "$(msg "$IDS_STARTUP_NOT_USB" | sed 's/^"//;s/"$//')" "$(msg "$IDS_STARTUP_USE_PREVIOUS" | sed 's/^"//;s/"$//')")
  # The start-up read fails inside the dialog's initialisation: the message
  # comes before the dialog is shown.
  expect_box "$t" warning "Device settings" 1 msgbox-warning && ok "start-up message 5011 with the previous settings"
  main_dialog
  wait_idle
  probe press "$main" "$IDC_CURRENT"
  expect_box "$(msg "$IDS_NOT_USB")" error "Device settings" && ok "current settings: $IDS_NOT_USB"
  wait_idle
  probe post "$main" 0x10 0 0 # close box
  ended && ok "closed by the close box"
}

case_20() {
  case_ "settings file and language module faults lose no file"
  chmod a-w "$app/qxdevset.ini"
  h0=$(settings_hash)
  start "QX-7100 GUI"
  expect_box '"The settings file is read-only."' error Error && ok "read-only settings file"
  ended
  chmod u+w "$app/qxdevset.ini"
  [ "$(settings_hash)" = "$h0" ] || fail "the settings file changed"
  mv "$app/res" "$app/res.away"
  start "QX-7100 GUI"
  expect_box '"Resource file is not found."' error Error && ok "missing language module"
  ended
  mv "$app/res.away" "$app/res"
  mv "$app/qxdevset.ini" "$app/qxdevset.away"
  start "QX-7100 GUI"
  expect_box '"The settings file cannot be found."' error Error && ok "missing settings file"
  ended
  mv "$app/qxdevset.away" "$app/qxdevset.ini"
  [ "$(settings_hash)" = "$h0" ] || fail "the settings file changed"
}

case_21() {
  case_ "non-administrator"
  # The probe makes a token whose Administrators group is deny-only
  # (CreateRestrictedToken; Wine has it) and starts the program with it: a
  # program that cannot be started so is a failure, not a note.
  if ! probe start-limited "$exe" "QX-7100 GUI"; then
    fail "the program could not be started without administrator rights: ${R[*]}"
    return
  fi
  pid=$(get pid)
  expect_box "$(msg "$IDS_NOT_ADMINISTRATOR")" error Error && ok "5001 for a user without administrator rights"
  ended
}

# Printer names outside ASCII given on the command line, and files named
# like them; run in the ANSI code pages 1252 and 932 by
# tools/simulator/wine-names.sh (QX_GUI_CASES=24), not in the default list.
case_24() {
  case_ "printer names outside ASCII on the command line, files named like them"
  local name file
  for name in "Étiquettes 1" "ラベル 2"; do
    add_printer "$name" QX-7100 USB001
    printer State=on AutoOff=24 Calibration=3
    start "$name" || continue
    progress "$(msg "$IDS_PROGRESS_RETRIEVING")"
    main_dialog || continue
    wait_idle
    no_box 500 && ok "\"$name\": start-up read succeeded silently"
    probe combo "$main" "$IDC_PRINTER_LIST"
    [[ " ${R[*]} " == *"\"$name\""* ]] && ok "\"$name\" listed" || fail "printer list: ${R[*]}"
    probe text "$main" "$IDC_PRINTER_LIST"
    [ "${R[0]}" = "\"$name\"" ] && ok "\"$name\" selected" || fail "selected printer ${R[0]}"
    [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 3 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 1 ] &&
      ok "\"$name\": page shows the printer's values" ||
      fail "page selections $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION"), expected 3 1"
    # Applied: 12 hours (72) and -2 (0) reach the printer and the last settings.
    probe select "$main" "$IDC_AUTO_OFF" 5
    probe select "$main" "$IDC_CALIBRATION" 4
    mark
    probe press "$main" "$IDC_APPLY"
    expect_box "$(msg "$IDS_APPLY_OK")" information "Device settings" && ok "\"$name\": 6502 shown"
    wait_idle
    rec=$(since)
    [ "$(count '1B 69 55 41 00 48' "$rec")" = 1 ] && [ "$(count '1B 69 55 6D 00 00' "$rec")" = 1 ] &&
      ok "\"$name\": both settings reached the printer" || fail "bytes of the apply: $rec"
    wait_ini "$last_settings" AutoOff 5 && [ "$(ini_value "$last_settings" Calibration)" = 4 ] ||
      fail "last-settings file: $(cat "$last_settings" 2>/dev/null)"
    # Exported to a file named like the printer, then imported back.
    file=$work/$name.dat
    rm -f "$file"
    probe command "$main" "$ID_FILE_EXPORT"
    if probe filedialog 20000; then
      fd=$(get hwnd)
      probe filename "$fd" "$(winpath "$file")"
      probe press "$fd" 1
      probe gone "$fd" 10000
      no_box 1500 && wait_ini "$file" AutoOff 5 && [ "$(ini_value "$file" Calibration)" = 4 ] &&
        ok "\"$name\": exported to \"$name.dat\"" || fail "exported file: $(ls "$work") $(cat "$file" 2>/dev/null)"
    else
      fail "no export dialog"
    fi
    probe select "$main" "$IDC_AUTO_OFF" 0
    probe select "$main" "$IDC_CALIBRATION" 2
    probe command "$main" "$ID_FILE_IMPORT"
    if probe filedialog 20000; then
      fd=$(get hwnd)
      probe filename "$fd" "$(winpath "$file")"
      probe press "$fd" 1
      probe gone "$fd" 10000
      no_box 1500 && [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 5 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 4 ] &&
        ok "\"$name\": \"$name.dat\" imported back" ||
        fail "after import: $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION")"
    else
      fail "no import dialog"
    fi
    probe activate "$main"
    probe key escape
    ended 20000
    # Started again by the name: the printer's values read back.
    start "$name" || continue
    main_dialog || continue
    wait_idle
    [ "$(combo_sel "$main" "$IDC_AUTO_OFF")" = 5 ] && [ "$(combo_sel "$main" "$IDC_CALIBRATION")" = 4 ] &&
      ok "\"$name\": the applied values read back" ||
      fail "read back $(combo_sel "$main" "$IDC_AUTO_OFF") $(combo_sel "$main" "$IDC_CALIBRATION"), expected 5 4"
    probe activate "$main"
    probe key escape
    ended 20000
  done
}

cases=${QX_GUI_CASES:-1 2 3 4 5 6 8 7 9 22 10 23 11 12 13 14 15 16 17 18 19 20 21}
for n in $cases; do "case_$(printf %02d "$((10#$n))")"; done

probe kill
echo "screenshots: $(find "$screens" -mindepth 1 -maxdepth 1 -printf '%f ')"
if [ "$failures" -gt 0 ]; then
  echo "gui end-to-end: $failures failures"
  exit 1
fi
echo "gui end-to-end: passed"
