#!/usr/bin/env bash
# The Windows command-line programs under Wine as users outside the ASCII
# world run them, in the ANSI code pages 1252 (French locale) and 932
# (Japanese locale), against printer simulators of the portable build:
# - qxdevset-cli.exe, installed in a folder named outside ASCII, with
#   printers "Étiquettes 1" and "ラベル 2": list, get, apply, export to a
#   file named like the printer, import it back with --apply; names and
#   values read back are compared exactly (the output, redirected, is
#   UTF-8); the list on a console whose code page writes neither name;
# - qxtconv.exe converting a template in a folder named outside ASCII to an
#   output of such a name (the same bytes as from ASCII names), inspecting
#   it, and refusing a name its ANSI code page cannot write;
# - qxcaps-query.exe naming a library path outside ASCII;
# - the settings program qxdevset.exe started with each printer name
#   (tools/wine-gui/gui-e2e.sh, case 24, in a prefix of its own): listed,
#   read, applied, exported to a file named like the printer through the
#   file dialog and imported back, read back after a new start;
# - a fleet apply to three printers of one model sharing one last-settings
#   file while another program reads that file: one that shares delete
#   for the whole run, and one that does not, until a writer waits for it.
#
# Usage: tools/simulator/wine-names.sh PORTABLE_BUILD WINDOWS_BUILD
# A Wine prefix of its own (WINDOWS_BUILD/names-wineprefix) keeps these
# printers out of the build's shared prefix. Every wait is bounded; exits 0
# when every check passed.
# A && B || C below: C reports a failure of A or B; ok never fails.
# shellcheck disable=SC2015
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
native=$(cd "$1" && pwd)/bin
build=$(cd "$2" && pwd)
win=$build/bin
wine_run=$top/scripts/wine-run
export WINEPREFIX=$build/names-wineprefix
work=$(mktemp -d /tmp/qx-wine-names-XXXXXX)
sims=()
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  for s in "${sims[@]}"; do kill "$s" 2>/dev/null; done
  timeout 20 wineserver -k 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() { echo "wine-names: FAIL: $*"; status=1; }
ok() { echo "wine-names: ok: $*"; }
for f in qxdevset-cli.exe qxtconv.exe qxtconv.dll qxcaps-query.exe qxsim-addprinter.exe qxsim-holdfile.exe \
  qxportio.dll res/qxdevset_ENU.dll; do
  [ -f "$win/$f" ] || { echo "wine-names: $win/$f is missing"; exit 1; }
done
[ -x "$native/qxprinter-sim" ] || { echo "wine-names: $native/qxprinter-sim is missing"; exit 1; }
caps_dll=qxcaps64.dll
[ -f "$win/$caps_dll" ] || caps_dll=qxcaps.dll
[ -f "$win/$caps_dll" ] || caps_dll=

# Windows form of a Unix path (Wine's drive Z: is the Unix root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
run() { timeout 300 "$wine_run" "$@" </dev/null; }

# --- printers: three simulators of one model, on ports USB011-USB013 ----------------
map=
for i in 1 2 3; do
  "$native/qxprinter-sim" --tcp 0 --series 52 --model 96 --endpoint-file "$work/endpoint$i" \
    >"$work/sim$i.log" 2>&1 &
  sims+=($!)
  for _ in $(seq 100); do [ -s "$work/endpoint$i" ] && break; sleep 0.05; done
  [ -s "$work/endpoint$i" ] || { echo "wine-names: simulator $i did not start"; exit 1; }
  map+="${map:+;}USB01$i=$(cat "$work/endpoint$i")"
done
export QX_PORTIO_MAP=$map
names=("Étiquettes 1" "ラベル 2")
fleet=("QX-7100 Flotte 1" "QX-7100 Flotte 2" "QX-7100 Flotte 3")
printers=("${names[@]}" "${fleet[@]}")
ports=(USB011 USB012 USB011 USB012 USB013)
for i in "${!printers[@]}"; do
  run "$win/qxsim-addprinter.exe" "${printers[$i]}" QX-7100 "${ports[$i]}" >"$work/add.log" 2>&1 ||
    { echo "wine-names: printer ${printers[$i]} not added: $(cat "$work/add.log")"; exit 1; }
done
# QX_NAMES_PARTS: the parts to run (default all): names gui fleet.
parts=" ${QX_NAMES_PARTS:-names gui fleet} "

# --- the settings tool's command line, per code page ----------------------------------
# The tool as installed, in a folder whose name no single ANSI code page
# writes: its last-settings file and language module are found through it.
app="$work/Réglages 設定"
mkdir -p "$app/res"
cp "$win/qxdevset-cli.exe" "$win/qxportio.dll" "$app/"
cp "$win/res/qxdevset_ENU.dll" "$app/res/"
# The locales below choose code pages; the tool speaks English in all of
# them (its [LangString] leads every locale there), so that values compare as
# written. The languages themselves are checked by 43-languages.
sed -e '/^\[LangString\]/,/^\[/{/^\[/!d}' -e '/^\[LangString\]/a default=ENU' \
  "$top/examples/devset/qxdevset.ini" >"$app/qxdevset.ini"
cli=$app/qxdevset-cli.exe

# get NAME: the printer's values in JSON, as "AutoOff|Calibration".
values() {
  run "$cli" get -p "$1" --json >"$work/get.json" 2>"$work/get.err" || return 1
  jq -er --arg p "$1" '.printers[0] | select(.printer == $p and .ok) | "\(.values.AutoOff)|\(.values.Calibration)"' \
    "$work/get.json"
}

for cp in 1252:fr_FR.UTF-8 932:ja_JP.UTF-8; do
  [[ "$parts" == *" names "* || "$parts" == *" gui "* ]] || break
  code=${cp%%:*}
  export LC_ALL=${cp#*:}
  echo "--- wine-names: ANSI code page $code ($LC_ALL)"
  case $code in
    1252) want_off="4 hours" want_pos="+1" ;;
    *) want_off="8 hours" want_pos="-1" ;;
  esac
  if [[ "$parts" == *" names "* ]]; then
    out=$(run "$cli" list 2>&1)
    for name in "${names[@]}"; do
      if grep -qF -e "  $name	QX-7100	" -e "* $name	QX-7100	" <<<"$out"; then
        ok "$code: list names \"$name\""
      else
        fail "$code: list lacks \"$name\": $out"
      fi
    done
    for name in "${names[@]}"; do
      if run "$cli" apply -p "$name" --auto-off "$want_off" --position "$want_pos" >"$work/apply.out" 2>&1; then
        ok "$code: apply to \"$name\""
      else
        fail "$code: apply to \"$name\": $(cat "$work/apply.out")"
      fi
      got=$(values "$name") && [ "$got" = "$want_off|$want_pos" ] && ok "$code: get \"$name\" reads $got" ||
        fail "$code: get \"$name\": ${got:-} $(cat "$work/get.json" "$work/get.err" 2>/dev/null)"
      # Exported to a file named like the printer, in a folder of such a name.
      mkdir -p "$work/$code/Exports é"
      file="$work/$code/Exports é/$name.dat"
      run "$cli" export "$(winpath "$file")" -p "$name" --json >"$work/export.json" 2>"$work/export.err"
      if [ -f "$file" ] && grep -q '^DriverName=QX-7100' "$file" &&
        jq -e --arg p "$name" --arg f "$(winpath "$file")" '.printers[0] | .printer == $p and .ok and .file == $f' \
          "$work/export.json" >/dev/null; then
        ok "$code: export of \"$name\" to \"$name.dat\""
      else
        fail "$code: export of \"$name\": $(ls "$work/$code/Exports é") $(cat "$work/export.json" "$work/export.err")"
      fi
      # Another value on the printer, then the exported file applied back.
      run "$cli" apply -p "$name" --auto-off None --position 0 >/dev/null 2>&1
      run "$cli" import "$(winpath "$file")" --apply -p "$name" >"$work/import.out" 2>&1 ||
        fail "$code: import of \"$name.dat\": $(cat "$work/import.out")"
      got=$(values "$name") && [ "$got" = "$want_off|$want_pos" ] && ok "$code: import of \"$name.dat\" put $got back" ||
        fail "$code: after the import \"$name\" reads ${got:-nothing}"
    done
    # On a console whose code page writes neither name (437, set by chcp
    # in the same console), the list still shows both: it is written as
    # UTF-16, which the console shows whatever its code page. script(1)
    # gives the console a terminal.
    if command -v script >/dev/null; then
      loader=wine
      [ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64
      # (Run from its folder: Wine would escape the quotes a path with
      # blanks needs in a way cmd does not read.)
      console=$(cd "$app" && WINELOADER=$loader timeout 300 script -qec \
        "$loader cmd /c 'chcp 437 >nul & qxdevset-cli.exe list'" /dev/null </dev/null 2>&1 |
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r')
      if grep -qF "Étiquettes" <<<"$console" && grep -qF "ラベル" <<<"$console"; then
        ok "$code: on a console in code page 437 the list shows both names"
      else
        fail "$code: the list on a console in code page 437: $console"
      fi
    else
      echo "wine-names: note: script(1) is missing; the console case was not run"
    fi
    last=$app/qxdevset_QX-7100.ini
    grep -q "^AutoOff=" "$last" 2>/dev/null && ok "$code: the last-settings file beside the tool in \"Réglages 設定\"" ||
      fail "$code: no last-settings file in $app: $(ls "$app")"

    # --- the converter's host: paths outside ASCII in this code page ---
    case $code in
      1252) folder="Modèles é" base="Étiquette" foreign="ラベル" ;;
      *) folder="テンプレート" base="ラベル" foreign="Étiquette" ;;
    esac
    drv=$(timeout 300 "$top/scripts/wine-driver-dir" "$build" 2>&1) || fail "$code: model data: $drv"
    mkdir -p "$work/$code/$folder" "$work/$code/plain"
    cp "$top/examples/templates/shelf-label.ltx" "$work/$code/$folder/$base.ltx"
    cp "$top/examples/templates/shelf-label.ltx" "$work/$code/plain/shelf.ltx"
    src=$(winpath "$work/$code/$folder/$base.ltx")
    dst=$(winpath "$work/$code/$folder/$base.xb3")
    run "$win/qxtconv.exe" -q ltx2xb3 "$(winpath "$work/$code/plain/shelf.ltx")" "$(winpath "$work/$code/plain/shelf.xb3")" \
      >/dev/null 2>&1
    out=$(run "$win/qxtconv.exe" ltx2xb3 "$src" "$dst" 2>"$work/conv.err" | tr -d '\r')
    [ "$out" = "ltx2xb3 $src -> $dst: ok, last error 0 (no error)" ] && ok "$code: qxtconv names \"$base.ltx\" and \"$base.xb3\"" ||
      fail "$code: qxtconv said: $out $(cat "$work/conv.err")"
    # The download file carries the template's file title (in the ANSI code
    # page) and the time: apart from those, it reads as the conversion of the
    # same template under an ASCII name.
    inspect() { run "$win/qxtconv.exe" inspect "$1" 2>&1 | tr -d '\r'; }
    inspect "$dst" >"$work/named.txt"
    inspect "$(winpath "$work/$code/plain/shelf.xb3")" >"$work/plain.txt"
    [ "$(head -1 "$work/named.txt")" = "== $dst ($(stat -c %s "$work/$code/$folder/$base.xb3") bytes)" ] &&
      grep -qxF "  title         \"$base\"" "$work/named.txt" &&
      ok "$code: inspect names \"$base.xb3\" and reads its title \"$base\"" ||
      fail "$code: inspect said: $(head -8 "$work/named.txt")"
    same() { grep -v -e '^== ' -e '^  checksum ' -e '^  source time ' -e '^  title ' -e '^time stamp ' "$1"; }
    [ -s "$work/plain.txt" ] && diff <(same "$work/plain.txt") <(same "$work/named.txt") >"$work/named.diff" &&
      ok "$code: \"$folder/$base.xb3\" reads as the conversion from ASCII names" ||
      fail "$code: \"$folder/$base.xb3\" differs from the conversion from ASCII names: $(head -10 "$work/named.diff")"
    # A name this code page cannot write cannot reach the library: refused,
    # nothing written (no look-alike name either).
    run "$win/qxtconv.exe" ltx2xb3 "$src" "$(winpath "$work/$code/$folder/$foreign.xb3")" >"$work/refused.out" 2>&1
    rc=$?
    [ "$rc" = 2 ] && grep -qF "\"$(winpath "$work/$code/$folder/$foreign.xb3")\" cannot be written in the system's ANSI code page" \
      "$work/refused.out" && [ "$(find "$work/$code/$folder" -mindepth 1 | wc -l)" = 2 ] &&
      ok "$code: \"$foreign.xb3\" refused (status 2), nothing written" ||
      fail "$code: \"$foreign.xb3\": status $rc, $(cat "$work/refused.out"); $(ls "$work/$code/$folder")"
    if [ -n "$caps_dll" ]; then
      cp "$win/$caps_dll" "$work/$code/$folder/"
      lib=$(winpath "$work/$code/$folder/$caps_dll")
      out=$(run "$win/qxcaps-query.exe" --library "$lib" 2>&1)
      grep -qF "$lib" <<<"$out" && ok "$code: qxcaps-query names \"$folder/$caps_dll\"" ||
        fail "$code: qxcaps-query said: $(head -3 <<<"$out")"
    fi
  fi

  # --- the settings program: the printer name on its command line ---
  if [[ "$parts" != *" gui "* ]]; then
    :
  elif [ -f "$win/qxdevset.exe" ] && [ -f "$win/qxgui-probe.exe" ] && command -v Xvfb >/dev/null; then
    timeout 20 wineserver -k 2>/dev/null
    if QX_GUI_PREFIX=$build/names-gui-wineprefix QX_GUI_CASES=24 QX_GUI_OUT=$work/gui-$code timeout 900 \
      bash "$top/tools/wine-gui/gui-e2e.sh" "$1" "$2" >"$work/gui-$code.log" 2>&1; then
      ok "$code: qxdevset.exe: $(grep -c '^ok ' "$work/gui-$code.log") checks of the names case passed"
    else
      fail "$code: qxdevset.exe with names outside ASCII:"; grep -v '^ok ' "$work/gui-$code.log" | tail -20
    fi
  else
    fail "$code: qxdevset.exe, qxgui-probe.exe or Xvfb is missing: the settings program was not run"
  fi
done

# --- a fleet of one model with another reader of its last-settings file ---------------
[[ "$parts" == *" fleet "* ]] || { echo "wine-names: $([ $status = 0 ] && echo passed || echo FAILED)"; exit $status; }
export LC_ALL=fr_FR.UTF-8
last=$app/qxdevset_QX-7100.ini
# The model's last-settings file, as an earlier apply leaves it.
if [ ! -f "$last" ]; then
  run "$cli" apply -p "${fleet[0]}" --auto-off "4 hours" >/dev/null 2>&1
  [ -f "$last" ] || fail "no last-settings file after an apply to ${fleet[0]}"
fi
fleet_args=()
for name in "${fleet[@]}"; do fleet_args+=(-p "$name"); done
# hold MODE UNTIL: another program holds the last-settings file open until
# a file matching UNTIL appears beside it (qxsim-holdfile); returns once it
# is open.
hold() {
  rm -f "$work/held" "$app/release-reader"
  timeout 600 "$wine_run" "$win/qxsim-holdfile.exe" "$(winpath "$last")" "$1" "$2" </dev/null >"$work/held" 2>&1 &
  holder=$!
  for _ in $(seq 600); do grep -q held "$work/held" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
release() {
  : >"$app/release-reader"
  [ -n "$holder" ] && wait "$holder"
  holder=
  rm -f "$app/release-reader"
}
# fleet CASE VALUE: the apply, every printer succeeds and the file holds VALUE.
fleet() {
  local rc=0
  run "$cli" apply "${fleet_args[@]}" --auto-off "$2" --json >"$work/fleet.json" 2>"$work/fleet.err" || rc=$?
  if [ "$rc" = 0 ] && jq -e --arg v "$2" '.summary.succeeded == 3 and .summary.failed == 0 and
      ([.printers[] | .values.AutoOff] == [$v, $v, $v])' "$work/fleet.json" >/dev/null; then
    ok "fleet of three, $1: every printer succeeded"
  else
    fail "fleet of three, $1: status $rc: $(jq -c '[.printers[] | {printer, ok, error}]' "$work/fleet.json" 2>&1) $(cat "$work/fleet.err")"
  fi
}
if hold shared release-reader; then
  fleet "a reader sharing delete holds the last-settings file throughout" "2 hours"
  release
  tr -d '\r' <"$last" | grep -qx 'AutoOff=2' && ok "the last-settings file holds the fleet's value" ||
    fail "last-settings file after the fleet: $(cat "$last")"
else
  fail "the reader did not open the last-settings file: $(cat "$work/held")"; release
fi
# A reader that does not share delete, until a writer's replacement waits
# for it (its temporary file is there), then 300 ms more.
if hold exclusive ".qxdevset_QX-7100.ini.qxtmp-*|release-reader"; then
  fleet "a reader not sharing delete holds it until a writer waits" "1 hour"
  release
  grep -q '^seen \.qxdevset_QX-7100\.ini\.qxtmp-' "$work/held" && ok "a writer waited for that reader" ||
    fail "no writer waited: $(cat "$work/held")"
  tr -d '\r' <"$last" | grep -qx 'AutoOff=1' && ok "the last-settings file holds the fleet's value" ||
    fail "last-settings file after the fleet: $(cat "$last")"
else
  fail "the reader did not open the last-settings file: $(cat "$work/held")"; release
fi
left=$(find "$app" -maxdepth 1 -name '*.qxtmp-*')
[ -z "$left" ] || fail "temporary files left: $left"

echo "wine-names: $([ $status = 0 ] && echo passed || echo FAILED)"
exit $status
