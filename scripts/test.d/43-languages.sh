#!/usr/bin/env bash
# The settings program in every language, under Wine (x64 build) on a
# virtual X display:
#  - every text fits: qxgui-probe opens every dialog of each language module
#    as the program fills it and measures each text with the dialog's font
#    against its control (nothing cut off, nothing wrapped where the control
#    holds one line); an image of the main dialog per language goes to
#    OUT/lang-screens/ (OUT: QX_GUI_OUT, else build/win64);
#  - the right module is chosen: the program started under the user's locale
#    (LANG=ja_JP.UTF-8, ...) shows its start-up message (a printer that does
#    not exist) and then its main dialog (a printer whose port leads
#    nowhere: the message that the current settings cannot be read and the
#    defaults are used) in that
#    language, texts compared exactly with the language's string table; a
#    locale without a module gets English;
#  - Arabic is mirrored: the printer list and the buttons of the main dialog
#    sit on the mirrored sides, and the message boxes read right to left.
# The locales come from `localedef` (Debian's locales package) into
# build/win64/locales, once; glibc and so Wine find them through LOCPATH.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
top=$PWD
if [[ " $* " != *" win64 "* ]]; then
  echo "languages: skipped, the program under Wine comes from the win64 preset, which is not in this run"
  exit 77
fi
for tool in Xvfb convert localedef wineserver; do
  command -v "$tool" >/dev/null ||
    { echo "languages: FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
build=$top/build/win64
win=$build/bin
for f in qxdevset.exe qxgui-probe.exe qxsim-addprinter.exe qxportio.dll; do
  [ -f "$win/$f" ] || { echo "languages: FAIL: $win/$f is missing"; exit 1; }
done
out=${QX_GUI_OUT:-$build}
work=$out/lang-e2e
screens=$out/lang-screens
rm -rf "$work" "$screens"
mkdir -p "$work" "$screens"
wine_run=$top/scripts/wine-run
started=$SECONDS

# language module code, the locale that picks it, and its string table.
# sv_SE: a language without a module, which must get English.
cases=(JPN:ja_JP CHS:zh_CN CHT:zh_TW KOR:ko_KR DEU:de_DE FRA:fr_FR ESN:es_ES ARE:ar_SA ENU:en_US ENU:sv_SE)

status=0
fail() { echo "languages: FAIL [$case_name] $*"; status=1; }
ok() { echo "languages: ok   [$case_name] $*"; }
case_name=setup

# --- locales ------------------------------------------------------------------
export LOCPATH=$build/locales
mkdir -p "$LOCPATH"
for c in "${cases[@]}"; do
  loc=${c#*:}.UTF-8
  [ -d "$LOCPATH/$loc" ] && continue
  timeout 300 localedef -i "${loc%.UTF-8}" -f UTF-8 "$LOCPATH/$loc" >"$work/localedef.log" 2>&1 ||
    { fail "locale $loc cannot be made: $(tail -3 "$work/localedef.log")"; exit 1; }
done

# --- display, prefix, printer -------------------------------------------------------
xvfb='' probe_pid=''
# shellcheck source=tools/wine-gui/probe-client.sh
source "$top/tools/wine-gui/probe-client.sh"
cleanup() {
  [ -n "$probe_pid" ] && { probe_send kill; probe_send quit; } 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
start_display "$work" || { fail "Xvfb did not start"; exit 1; }
export WINEPREFIX=$build/lang-wineprefix WINEDEBUG=-all
timeout 60 wineserver -w || { fail "a Wine session of $WINEPREFIX does not end"; exit 1; }

app=$work/app
mkdir -p "$app/res"
cp "$win/qxdevset.exe" "$win/qxportio.dll" "$app/"
cp "$win"/res/qxdevset_*.dll "$app/res/"
cp "$top/examples/devset/qxdevset.ini" "$app/"
regkey='HKLM\SOFTWARE\Corvell Industries, Ltd.\Qintal\Driver\3.0\QX-7100'
timeout 300 "$wine_run" "$win/qxgui-probe.exe" setup 'HKCU\Software\Wine\Explorer' Desktop Default \
  'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768 "$regkey" ModelID QX-7100 ||
  { fail "prefix set-up failed"; exit 1; }
# A printer of a supported model whose port the stand-in port library does
# not lead anywhere (no QX_PORTIO_MAP): the main dialog opens and cannot
# read the current settings.
timeout 60 "$wine_run" "$win/qxsim-addprinter.exe" "QX-7100 Lang" QX-7100 USB001 >/dev/null ||
  { fail "printer not added"; exit 1; }
unset QX_PORTIO_MAP
echo "languages: display $DISPLAY, prefix $WINEPREFIX, locales $LOCPATH ($((SECONDS - started)) s)"

# --- probe ----------------------------------------------------------------------
PROBE_WAIT=60
# The string table entry ID of a language in its quoted source form (the
# form the probe prints texts in).
msg() { sed -n "s/^$2[[:space:]][[:space:]]*\(\".*\"\)[[:space:]]*$/\1/p" "$top/devset/res/strings_${1,,}.lng"; }
# The program's resource ids as shell variables, from the header it is built with.
sed -nE 's/^#define[[:space:]]+([A-Z][A-Z0-9_]*)[[:space:]]+([0-9]+|0x[0-9A-Fa-f]+)[[:space:]]*$/\1=\2/p' \
  "$top/devset/res/resource.h" >"$work/resource-ids.sh"
# shellcheck source=/dev/null
. "$work/resource-ids.sh"
exe=Z:${app//\//\\}\\qxdevset.exe

# box_direction WHAT: the message box $box reads right to left (the program
# asked for MB_RTLREADING | MB_RIGHT, which Wine shows as a mirrored box)
# in Arabic, left to right in every other language.
box_direction() {
  probe geometry "$box" 0 || { fail "$1: no geometry: ${R[*]}"; return; }
  local rtl=$(($(get exstyle) & 0x400000))
  if [ "$code" = ARE ]; then
    [ "$rtl" -ne 0 ] && ok "$1 reads right to left" || fail "$1 reads left to right (exstyle $(get exstyle))"
  else
    [ "$rtl" -eq 0 ] && ok "$1 reads left to right" || fail "$1 reads right to left (exstyle $(get exstyle))"
  fi
}

measured_total=0
for c in "${cases[@]}"; do
  code=${c%%:*} loc=${c#*:}.UTF-8
  case_name="$code $loc"
  export LANG=$loc
  unset LC_ALL LC_MESSAGES

  # Every text against its control (the probe's own process, this locale).
  if [ "$loc" != sv_SE.UTF-8 ]; then
    timeout 120 "$wine_run" "$win/qxgui-probe.exe" fit "$(sed 's|/|\\|g;s|^|Z:|' <<<"$app/res/qxdevset_$code.dll")" \
      "$(sed 's|/|\\|g;s|^|Z:|' <<<"$work/$code")" >"$work/fit-$code.txt" 2>"$work/fit-$code.err"
    fit_status=$?
    tr -d '\r' <"$work/fit-$code.txt" >"$work/fit-$code.log"
    summary=$(grep '^measured ' "$work/fit-$code.log")
    if [ $fit_status -eq 0 ] && [ -n "$summary" ]; then
      ok "every text fits its control: $summary, fonts $(grep '^font main' "$work/fit-$code.log" | cut -d' ' -f3-)"
    else
      fail "texts that do not fit (status $fit_status): $(grep -E '^(CUT|ERR)' "$work/fit-$code.log" | head -20)"
    fi
    measured_total=$((measured_total + $(awk '/^measured /{print $2}' "$work/fit-$code.log" || echo 0)))
    if [ -f "$work/$code-main.bmp" ]; then
      convert "$work/$code-main.bmp" "$screens/main-$code.png" 2>/dev/null && rm -f "$work/$code-main.bmp"
    fi
    [ -f "$screens/main-$code.png" ] || fail "no image of the main dialog"
  fi

  # The program under this locale.
  coproc PROBE { exec timeout 300 "$wine_run" "$win/qxgui-probe.exe" 2>"$work/probe-$code.err"; }
  # shellcheck disable=SC2153 # PROBE_PID is set by coproc
  probe_pid=$PROBE_PID
  # The start-up message of a printer that does not exist (5002).
  if probe start "$exe" "No Such Printer" && pid=$(get pid) && probe msgbox 20000; then
    box=$(get hwnd)
    if [ "$(get text)" = "$(msg "$code" 5002)" ]; then ok "start-up message $(get text)"; else
      fail "start-up message $(get text), expected $(msg "$code" 5002)"
    fi
    box_direction "start-up message"
    probe press "$box" 1
    probe exit "$pid" 20000 || { fail "the program did not end after its message"; probe kill; }
  else
    fail "no start-up message: ${R[*]}"
    probe kill
  fi
  # The main dialog: its title, the message that the current settings
  # cannot be read, mirroring in Arabic, an image of it.
  title=$(msg "$code" 201)
  title=${title#\"} title=${title%\"}
  if probe start "$exe" "QX-7100 Lang" && pid=$(get pid) && probe msgbox 30000; then
    box=$(get hwnd) text=$(get text)
    # 5004 and 5007, one line each: not read, so the defaults are used.
    expect=$(msg "$code" 5004)
    expect="${expect%\"}\\n$(msg "$code" 5007 | sed 's/^"//')"
    [ "$text" = "$expect" ] && ok "message $text" || fail "message $text, expected $expect"
    box_direction "message"
    probe press "$box" 1
    # The main dialog: the program's top-level window with this title.
    dlg=
    for _ in $(seq 100); do
      probe windows && dlg=$(printf '%s\n' "${R[@]}" | T="\"$title\"" awk 'index($0, " " ENVIRON["T"] " pid ") {print $1; exit}')
      [ -n "$dlg" ] && break
      sleep 0.2
    done
    if [ -n "$dlg" ]; then
      ok "main dialog titled \"$title\""
      # Positions on the screen: left half or right half of the dialog.
      side() { # side ID: "left" or "right" for the centre of the control
        probe geometry "$dlg" "$1" || { echo none; return; }
        local x w
        read -r x _ w _ <<<"$(get rect)"
        [ $((2 * x + w)) -lt $((2 * dx + dw)) ] && echo left || echo right
      }
      probe geometry "$dlg" 0 && read -r dx _ dw _ <<<"$(get rect)"
      exstyle=$(get exstyle)
      sides="list $(side "$IDC_PRINTER_LIST") apply $(side "$IDC_APPLY") exit $(side "$IDC_EXIT")"
      if [ "$code" = ARE ]; then
        [ $((exstyle & 0x400000)) -ne 0 ] && [ "$sides" = "list right apply left exit left" ] &&
          ok "mirrored: $sides" || fail "not mirrored: exstyle $exstyle, $sides"
      else
        [ $((exstyle & 0x400000)) -eq 0 ] && [ "$sides" = "list left apply right exit right" ] &&
          ok "left to right: $sides" || fail "layout: exstyle $exstyle, $sides"
      fi
      probe rect "$dlg" && read -r sx sy sw sh <<<"${R[0]}" &&
        timeout 20 import -display "$DISPLAY" -window root -crop "${sw}x${sh}+${sx}+${sy}" +repage \
          "$screens/program-${code}-${loc%%.*}.png" 2>/dev/null
      probe press "$dlg" "$IDC_EXIT"
      probe exit "$pid" 20000 || { fail "the program did not end on Exit"; probe kill; }
    else
      fail "no main dialog titled \"$title\": ${R[*]}"
      probe kill
    fi
  else
    fail "no message from the main dialog: ${R[*]}"
    probe kill
  fi
  probe_send quit
  wait "$probe_pid" 2>/dev/null
  probe_pid=
done
case_name=all
echo "languages: $measured_total texts measured; images in $screens ($((SECONDS - started)) s)"
[ $status -eq 0 ] && echo "languages: passed" || echo "languages: FAILED"
exit $status
