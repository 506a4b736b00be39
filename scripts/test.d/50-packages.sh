#!/usr/bin/env bash
# The packages as users get them (scripts/package.sh, from the build folders
# of this run):
# - every package's file list against packaging/manifests/, so that no file
#   drops out unnoticed (version numbers written as @VERSION@);
# - Debian packages (native): lintian; then, as root (CI's machine is thrown
#   away), dpkg -i, every program's --version and manual page, the installed
#   programs at work with no build tree (capabilities query, a conversion,
#   the settings tool's own folder, the CUPS suite's list/get/apply, accounts
#   other than root: 50-packages.d/users.sh), the host
#   example built against /usr with pkg-config and with CMake, and a purge
#   that leaves nothing behind;
# - the x64 installer (win64) under Wine in a fresh prefix: silent install,
#   files, uninstall entry, shortcut, versions of the installed programs, one
#   case of the settings program's end-to-end suite from the installed folder,
#   the host example built with MinGW against the installed SDK, uninstall
#   that leaves nothing;
#   then an older installer (lower version, one file more) into INSTALLDIR
#   with a last-settings file and its lock, upgraded in place by the new one
#   (the user's files kept with their contents), and uninstalled (removed);
# - the x86 installer (win32): its tables inspected with msiinfo, installed
#   only where 32-bit programs run.
# Set QX_PACKAGES_KEEP=1 to keep the work folder.
set -uo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
presets=" $* "
started=$SECONDS
want=()
for p in native win64 win32; do [[ "$presets" == *" $p "* ]] && want+=("$p"); done
if [ ${#want[@]} -eq 0 ]; then
  echo "packages: skipped, no preset of the run has packages (native, win64, win32)"
  exit 0
fi
work=$(mktemp -d /tmp/qx-packages-XXXXXX)
status=0
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k 2>/dev/null
  [ "${QX_PACKAGES_KEEP:-0}" = 1 ] && echo "packages: work folder $work" || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "packages: FAIL: $*"; status=1; }
ok() { echo "packages: ok: $*"; }
step() { echo "--- packages: $* ($((SECONDS - started)) s)"; }

version=$(sed -n 's/^project(qxsuite VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
pkgs=$work/packages
step "scripts/package.sh ${want[*]}"
if ! QX_PACKAGE_OUT=$pkgs bash scripts/package.sh "${want[@]}" >"$work/package.log" 2>&1; then
  tail -30 "$work/package.log"
  echo "packages: FAIL: scripts/package.sh"
  exit 1
fi

# manifest NAME LISTFILE: the list against packaging/manifests/NAME.txt.
manifest() {
  local expect=$top/packaging/manifests/$1.txt
  sed "s/$(sed 's/\./\\./g' <<<"$version")/@VERSION@/g" "$2" | LC_ALL=C sort >"$work/$1.manifest"
  if [ ! -f "$expect" ]; then
    fail "no manifest $expect; this package holds:"; cat "$work/$1.manifest"; return
  fi
  if diff -u "$expect" "$work/$1.manifest" >"$work/$1.diff"; then ok "manifest $1"; else
    fail "manifest $1 (- expected, + in the package)"; cat "$work/$1.diff"
  fi
}

# --- Debian packages ------------------------------------------------------------------
debs=()
if [[ "$presets" == *" native "* ]]; then
  step "Debian packages"
  mapfile -t debs < <(ls "$pkgs"/*.deb)
  for d in "${debs[@]}"; do
    name=$(dpkg-deb -f "$d" Package)
    # Files and links (with their targets), not folders.
    dpkg-deb -c "$d" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|' >"$work/$name.list"
    manifest "$name" "$work/$name.list"
  done
  lintian_out=$work/lintian.txt
  if lintian --fail-on error,warning --display-level '>=warning' "${debs[@]}" >"$lintian_out" 2>&1; then
    ok "lintian: $(grep -c . "$lintian_out" || true) lines, no error or warning"
  else
    fail "lintian:"; cat "$lintian_out"
  fi
fi

if [[ "$presets" == *" native "* ]] && [ "$(id -u)" != 0 ]; then
  echo "packages: the Debian packages are installed only as root (CI); skipped here"
elif [[ "$presets" == *" native "* ]]; then
  step "dpkg -i"
  names=()
  for d in "${debs[@]}"; do names+=("$(dpkg-deb -f "$d" Package)"); done
  # Leftovers of an earlier run would hide what this one installs.
  dpkg --purge "${names[@]}" >/dev/null 2>&1
  # An older release first: the same packages with a lower version and one
  # file more, made by repacking these.
  old=()
  for d in "${debs[@]}"; do
    n=$(dpkg-deb -f "$d" Package)
    rm -rf "$work/repack" && dpkg-deb -R "$d" "$work/repack"
    sed -i "s/$version-1/0.9.0-1/g" "$work/repack/DEBIAN/control" "$work/repack/DEBIAN/shlibs" 2>/dev/null
    if [ "$n" = qxsuite-tools ]; then
      echo "notes of the older release" >"$work/repack/usr/share/doc/qxsuite-tools/OLD-NOTES"
      (cd "$work/repack" && md5sum usr/share/doc/qxsuite-tools/OLD-NOTES >>DEBIAN/md5sums)
    fi
    dpkg-deb -b "$work/repack" "$work/${n}_0.9.0-1.deb" >/dev/null && old+=("$work/${n}_0.9.0-1.deb")
  done
  dpkg -i "${old[@]}" >"$work/dpkg-old.log" 2>&1 || fail "dpkg -i of the older release: $(cat "$work/dpkg-old.log")"
  # An administrator's edit of a configuration file, and a file the tool
  # wrote at run time: both survive the upgrade.
  printf '\n; edited by the administrator\n' >>/etc/qx/qxdevset.ini
  printf '[Settings]\nAutoOff=2\n' >/var/lib/qx/devset/qxdevset_QX-7100.ini
  step "dpkg -i (upgrade from 0.9.0-1)"
  if ! dpkg -i "${debs[@]}" >"$work/dpkg.log" 2>&1; then
    fail "dpkg -i:"; cat "$work/dpkg.log"
  fi
  for n in "${names[@]}"; do
    [ "$(dpkg-query -W -f='${Version}' "$n")" = "$version-1" ] || fail "$n not upgraded"
  done
  [ ! -e /usr/share/doc/qxsuite-tools/OLD-NOTES ] && grep -q 'edited by the administrator' /etc/qx/qxdevset.ini &&
    [ -f /var/lib/qx/devset/qxdevset_QX-7100.ini ] &&
    ok "upgrade: old files gone, edited conffile and last-settings file kept" ||
    fail "upgrade: $(ls /usr/share/doc/qxsuite-tools/OLD-NOTES /var/lib/qx/devset 2>&1)"
  unset QX_HOST QX_DRIVER_DIR LC_ALL LC_MESSAGES
  export LANG=C
  before=$status
  for p in qxtconv qxdevset-cli qxcaps-query qxprinter-sim qxdrv-data; do
    [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p is not /usr/bin/$p"
    v=$(cd / && "$p" --version 2>&1)
    [ "$v" = "$p $version" ] || fail "$p --version: $v"
    m=$(man -w "$p" 2>&1)
    [ "$m" = "/usr/share/man/man1/$p.1.gz" ] || fail "man -w $p: $m"
    # The page is made from --help: every option of --help is on it.
    page=$(zcat "$m" | sed 's/\\-/-/g')
    for opt in $("$p" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
      grep -qF -- "$opt" <<<"$page" || fail "man $p lacks $opt of --help"
    done
  done
  [ "$status" = "$before" ] && ok "--version, man -w and the pages of every program"

  # The capabilities library from its installed place, with the driver core
  # of the installed driver directory: the same answers as in the build tree.
  (cd / && qxcaps-query) >"$work/caps.installed" 2>&1 || fail "installed qxcaps-query: $(cat "$work/caps.installed")"
  QX_DRIVER_DIR=$top/build/native/caps-example build/native/bin/qxcaps-query >"$work/caps.build" 2>&1
  # Every line but the one naming the library file.
  diff <(grep -v '^Library:' "$work/caps.build") <(grep -v '^Library:' "$work/caps.installed") >/dev/null && ok "qxcaps-query from /usr answers as the build tree" ||
    fail "qxcaps-query: $(diff "$work/caps.build" "$work/caps.installed" | head -5)"

  # A conversion through the installed library and model data.
  tpl=examples/templates/shelf-label.ltx
  build/native/bin/qxtconv -q --driver-dir examples/driver ltx2xb3 "$tpl" "$work/ref.xb3" || fail "reference conversion"
  (cd / && qxtconv -q ltx2xb3 "$top/$tpl" "$work/installed.xb3") || fail "installed qxtconv ltx2xb3"
  cmp -s "$work/ref.xb3" "$work/installed.xb3" && ok "installed qxtconv writes the build tree's bytes" ||
    fail "installed qxtconv output differs"

  # The settings tool's installed folder: settings file and texts found, a
  # last-settings file written there (purge must remove it).
  qxdevset-cli values >"$work/values" 2>&1 && grep -q '^AutoOff: None' "$work/values" ||
    fail "qxdevset-cli values: $(cat "$work/values")"
  rm -f /var/lib/qx/devset/qxdevset_QX-7100.ini
  QX_HOST=$top/examples/host.ini qxdevset-cli -p 'QX-7100 Warehouse' --offline save-command "$work/cmd.bin" \
    >"$work/save" 2>&1 || fail "qxdevset-cli save-command: $(cat "$work/save")"
  [ -f /var/lib/qx/devset/qxdevset_QX-7100.ini ] && ok "qxdevset-cli keeps its files in /var/lib/qx/devset" ||
    fail "no last-settings file in /var/lib/qx/devset: $(ls -la /var/lib/qx/devset 2>&1)"

  step "CUPS suite against /usr/bin/qxdevset-cli"
  if QX_CUPS_CLI=/usr/bin/qxdevset-cli bash scripts/test.d/30-cups.sh native >"$work/cups.log" 2>&1; then
    ok "$(tail -1 "$work/cups.log")"
  else
    fail "CUPS suite:"; tail -20 "$work/cups.log"
  fi

  step "accounts other than root: a printer administrator, and a user who is not one"
  if bash scripts/test.d/50-packages.d/users.sh "$work" >"$work/users.log" 2>&1; then
    sed -n 's/^users: ok: /packages: ok: /p' "$work/users.log"
  else
    fail "accounts other than root:"; cat "$work/users.log"
  fi

  step "host example against /usr"
  cc -Wall -Werror examples/host/host.c $(pkg-config --cflags --libs qxtconv) -o "$work/host-pc" 2>"$work/host.err" ||
    fail "host example with pkg-config: $(cat "$work/host.err")"
  "$work/host-pc" "$tpl" "$work/host-pc.xb3" >/dev/null && cmp -s "$work/ref.xb3" "$work/host-pc.xb3" &&
    ok "host example (pkg-config) writes the portable library's bytes" || fail "host example (pkg-config)"
  cmake -S examples/host -B "$work/host-cmake" -G Ninja >"$work/host-cmake.log" 2>&1 &&
    cmake --build "$work/host-cmake" >>"$work/host-cmake.log" 2>&1 ||
    fail "host example with CMake: $(tail -20 "$work/host-cmake.log")"
  "$work/host-cmake/host" "$tpl" "$work/host-cmake.xb3" >/dev/null && cmp -s "$work/ref.xb3" "$work/host-cmake.xb3" &&
    ok "host example (find_package) writes the portable library's bytes" || fail "host example (CMake)"
  out=$("$work/host-pc" examples/templates/missing.ltx "$work/missing.xb3" 2>&1)
  [ $? = 1 ] && [[ "$out" == *"TcGetLastError() = 6"* ]] && ok "host example reports TcGetLastError" ||
    fail "host example on a missing template: $out"

  step "dpkg --purge"
  dpkg --purge "${names[@]}" >"$work/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$work/purge.log")"
  left=()
  for n in "${names[@]}"; do
    while IFS= read -r f; do
      f=${f%% -> *}
      f=${f//@VERSION@/$version}
      [ -e "$f" ] || [ -L "$f" ] && left+=("$f")
    done <"$work/$n.manifest"
    dpkg-query -W -f='${Status}' "$n" 2>/dev/null | grep -q 'installed\|config-files' && left+=("package $n")
  done
  for d in /etc/qx /var/lib/qx /usr/share/qx /usr/lib/x86_64-linux-gnu/qx /usr/lib/x86_64-linux-gnu/cmake/qxtconv; do
    [ -e "$d" ] && left+=("$d")
  done
  dpkg-statoverride --list /var/lib/qx/devset >/dev/null 2>&1 && left+=("stat override of /var/lib/qx/devset")
  [ ${#left[@]} -eq 0 ] && ok "purge left nothing" || fail "left after purge: ${left[*]}"
fi

# --- Windows installers ------------------------------------------------------------------
msi64=$pkgs/qxsuite-$version-x64.msi
msi86=$pkgs/qxsuite-$version-x86.msi
for arch in x64 x86; do
  msi=$pkgs/qxsuite-$version-$arch.msi
  [ -f "$msi" ] || continue
  # Paths from the installation folder on (the listing names the x86
  # package's Program Files folder, not the x64 one's).
  msiextract -l "$msi" | sed 's|^.*QX Suite/|QX Suite/|' >"$work/msi-$arch.list"
  manifest "qxsuite-$arch.msi" "$work/msi-$arch.list"
  info=$(msiinfo suminfo "$msi")
  case $arch in x64) platform='x64;1033' ;; *) platform='Intel;1033' ;; esac
  grep -q "^Template: $platform" <<<"$info" && grep -q "^Subject: .* $version" <<<"$info" &&
    ok "$arch installer summary: $platform, version $version" || fail "$arch installer summary: $info"
  tables=$(msiinfo export "$msi" Property; msiinfo export "$msi" Upgrade; msiinfo export "$msi" RemoveFile)
  grep -q "^ProductVersion	$version" <<<"$tables" || fail "$arch ProductVersion"
  grep -q '6C1E4F0A-5B2D-4E8A-9F31-7A4D2C8B1E05' <<<"$tables" || fail "$arch UpgradeCode"
  grep -q 'qxdevset_\*\.ini' <<<"$tables" || fail "$arch: last-settings files not removed"
  # The older release goes after this one is installed, so that its
  # uninstall leaves the user's files (docs/install.md).
  rep=$(msiinfo export "$msi" InstallExecuteSequence | awk -F'\t' '$1 == "RemoveExistingProducts" {r = $3} $1 == "InstallFinalize" {f = $3} END {print (r > f) ? "late" : "early"}')
  if [ "$rep" = late ]; then
    ok "$arch: the older release is removed after InstallFinalize"
  else
    fail "$arch: RemoveExistingProducts before InstallFinalize (an upgrade would remove the last-settings files)"
  fi
done
[[ "$presets" == *" win32 "* ]] && [ ! -f "$msi86" ] && fail "no x86 installer"

# The Windows binaries of a build carry the version in their resources.
for p in win64 win32; do
  [[ "$presets" == *" $p "* ]] || continue
  for f in qxdevset.exe res/qxdevset_ENU.dll qxdevset-cli.exe qxtconv.dll qxtconv.exe qxcaps-query.exe \
    qxdrv-data.exe "$([ $p = win64 ] && echo qxcaps64.dll || echo qxcaps.dll)"; do
    base=$(basename "$f")
    strings -el "build/$p/bin/$f" | tr '\n' ' ' |
      grep -q "FileDescription [^ ].* FileVersion $version.0 InternalName ${base%.*} OriginalFilename $base ProductName .* ProductVersion $version" ||
      fail "$p $f: version resource"
  done
done

# The files of the Wine prefix, without the temporary folders and Windows
# Installer's own cache folder (made on first use, left empty).
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . | grep -v '^\./users/[^/]*/Temp\|^\./windows/temp\|^\./windows/Installer$' |
    LC_ALL=C sort) >"$1"
}

# The SDK's import library for Microsoft's linker: a caller compiled for the
# Microsoft ABI (the standard call convention on x86) links with lld-link
# and imports the plain export names.
cat >"$work/msvc_caller.c" <<'C'
__declspec(dllimport) int __stdcall Initialize(const char*);
__declspec(dllimport) int __stdcall CnvLtxToXb3(const char*, const char*);
int __stdcall mainCRTStartup(void) { return Initialize("") + CnvLtxToXb3("a.ltx", "a.xb3"); }
C
for p in win64 win32; do
  [[ "$presets" == *" $p "* ]] || continue
  cpu=$([ $p = win64 ] && echo x86_64 || echo i686)
  clang=$(command -v clang || command -v clang-14)
  lld=$(command -v lld-link || command -v lld-link-14)
  if [ -z "$clang" ] || [ -z "$lld" ]; then echo "packages: note: clang or lld-link missing, qxtconv.lib not linked"; continue; fi
  if "$clang" --target=$cpu-pc-windows-msvc -c "$work/msvc_caller.c" -o "$work/caller-$p.obj" &&
    "$lld" /nologo /entry:mainCRTStartup /subsystem:console /nodefaultlib "$work/caller-$p.obj" \
      "build/$p/sdk/qxtconv.lib" /out:"$work/caller-$p.exe" >"$work/lld-$p.log" 2>&1 &&
    [ "$(llvm-readobj --coff-imports "$work/caller-$p.exe" | grep -c 'Symbol: \(Initialize\|CnvLtxToXb3\) ')" = 2 ]; then
    ok "$p qxtconv.lib links with lld-link and imports the plain names"
  else
    fail "$p qxtconv.lib with lld-link: $(cat "$work/lld-$p.log")"
  fi
done

wine_ok=0
if [[ "$presets" == *" win64 "* ]] && [ -f "$msi64" ]; then wine_ok=1; fi
if [ $wine_ok = 1 ]; then
  step "x64 installer under Wine"
  # No desktop menu entries of the host for the shortcut (winemenubuilder).
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d
  # The 64-bit loader directly: the generic one may be a 32-bit program
  # that an emulator runs.
  loader=wine
  if [ -x /usr/lib/wine/wine64 ]; then
    loader=/usr/lib/wine/wine64
    export WINELOADER=$loader
  fi
  w() { timeout 300 "$loader" "$@"; }
  mkdir -p "$WINEPREFIX"
  w wineboot --init >/dev/null 2>&1
  touch "$WINEPREFIX/.qx-prefix-ready"  # scripts/wine-run takes the prefix as made
  # Wine's menu integration would copy the shortcut into the host's desktop
  # menus (outside the prefix) and remember it in the registry: off.
  w reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /t REG_SZ /d '' /f >/dev/null 2>&1
  # The printer driver's model data where Initialize looks (outside the
  # installer, like a driver installation).
  drv=$(w "$top/build/win64/bin/qxtconv.exe" driver-dir | tr -d '\r')
  drvu=$(winepath -u "$drv" 2>/dev/null)
  mkdir -p "$drvu/3" && cp examples/driver/QXm3237a.bin "$drvu/" && cp examples/driver/3/QXm3237.bin "$drvu/3/"
  wineserver -w
  ours() {  # registry entries of ours: names, the upgrade code, our key
    grep -il 'QX Suite\|QX Label Printer Suite\|A0F4E1C6D2B5A8E413F9A7D4C2B8E150\|Software\\\\QX\\\\Suite' "$WINEPREFIX"/*.reg
  }
  snapshot "$work/prefix.before"
  pf="$WINEPREFIX/drive_c/Program Files/QX Suite"
  uninstall_entry() {  # DisplayName and DisplayVersion of our uninstall entries
    w reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
      grep -A20 'DisplayName.*QX Label Printer Suite' | grep -E 'DisplayName|DisplayVersion' | sed -E 's/ +REG_SZ +/=/; s/^ +//'
  }

  w msiexec /i "$(winepath -w "$msi64")" /qn >"$work/msiexec.log" 2>&1 || fail "msiexec /i: $(cat "$work/msiexec.log")"
  wineserver -w
  (cd "$pf/.." && find "QX Suite" -type f | LC_ALL=C sort) >"$work/installed.list"
  LC_ALL=C sort "$work/msi-x64.list" | diff - "$work/installed.list" >/dev/null && ok "installed files under Program Files" ||
    fail "installed files: $(LC_ALL=C sort "$work/msi-x64.list" | diff - "$work/installed.list")"
  entry=$(uninstall_entry | sort | tr '\n' ' ')
  [ "$entry" = "DisplayName=QX Label Printer Suite (x64) DisplayVersion=$version " ] &&
    ok "Add/Remove Programs entry: $entry" || fail "uninstall entry: $entry"
  # The all-users Start menu on Windows; Wine puts it into the user's.
  lnk=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/QX Suite/QX Device Settings.lnk' | head -1)
  [ -n "$lnk" ] && strings "$lnk" | grep -qi 'qxdevset.exe' && ok "Start-menu shortcut to qxdevset.exe (${lnk#*/drive_c/})" ||
    fail "no shortcut: $(find "$WINEPREFIX/drive_c" -name '*.lnk' | grep -i qx)"
  v=$(w "$pf/SDK/qxtconv.exe" --version | tr -d '\r')
  [ "$v" = "qxtconv $version" ] || fail "installed qxtconv.exe --version: $v"
  # The settings programs load the port library the printer driver installs
  # beside them; the tests' stand-in takes its place for a while.
  cp build/win64/bin/qxportio.dll "$pf/" 2>/dev/null || fail "no stand-in qxportio.dll in build/win64/bin"
  v=$(w "$pf/qxdevset-cli.exe" --version | tr -d '\r')
  [ "$v" = "qxdevset-cli $version" ] || fail "installed qxdevset-cli.exe --version: $v"

  # One case of the settings program's end-to-end suite, from the installed
  # folder, in this prefix (the script awaits the end of the session the
  # programs above ran in: it had no display). Its logs and screenshots go to
  # the work folder, not over those of the build's own GUI run.
  if [ -f build/win64/bin/qxgui-probe.exe ] && [ -x build/native/bin/qxprinter-sim ]; then
    if QX_GUI_PREFIX=$WINEPREFIX QX_GUI_APP_DIR=$pf QX_GUI_CASES=1 QX_GUI_OUT=$work timeout 600 \
      bash tools/wine-gui/gui-e2e.sh build/native build/win64 >"$work/gui.log" 2>&1; then
      ok "installed qxdevset.exe: $(grep -c '^ok ' "$work/gui.log") checks of the start-up case passed"
    else
      fail "installed qxdevset.exe against the simulator:"; tail -20 "$work/gui.log"
    fi
  else
    echo "packages: note: the GUI probe (win64) or the simulator (native) is not built; the installed program was not started"
  fi
  rm -f "$pf/qxportio.dll"
  wineserver -w

  # The host example built with MinGW against the installed SDK folder.
  if x86_64-w64-mingw32-gcc -Wall -Werror -I"$pf/SDK" examples/host/host.c -L"$pf/SDK" -lqxtconv \
    -o "$work/host.exe" 2>"$work/host-win.err"; then
    cp "$pf/SDK/qxtconv.dll" "$work/"
    [ -f "$work/ref.xb3" ] || build/native/bin/qxtconv -q --driver-dir examples/driver ltx2xb3 \
      examples/templates/shelf-label.ltx "$work/ref.xb3"
    (cd "$work" && w ./host.exe "$(winepath -w "$top/examples/templates/shelf-label.ltx")" host-win.xb3 >/dev/null 2>&1)
    cmp -s "$work/ref.xb3" "$work/host-win.xb3" && ok "host example (MinGW, installed SDK) writes the portable library's bytes" ||
      fail "host example under Wine: output differs or is missing"
  else
    fail "host example with MinGW: $(cat "$work/host-win.err")"
  fi
  llvm-nm "$pf/SDK/qxtconv.lib" 2>/dev/null | grep -q ' __imp_CnvLtxToXb3$' && ok "qxtconv.lib imports CnvLtxToXb3" ||
    fail "qxtconv.lib lacks __imp_CnvLtxToXb3"

  w msiexec /x "$(winepath -w "$msi64")" /qn >"$work/msiexec.log" 2>&1 || fail "msiexec /x: $(cat "$work/msiexec.log")"
  wineserver -w
  snapshot "$work/prefix.after"
  diff "$work/prefix.before" "$work/prefix.after" >"$work/prefix.diff" && ok "uninstall left no file" ||
    fail "files changed by install + uninstall: $(head -20 "$work/prefix.diff")"
  [ -z "$(ours)" ] && [ -z "$(uninstall_entry)" ] && ok "uninstall left no registry entry of ours" ||
    fail "registry after uninstall: $(ours) $(uninstall_entry)"

  step "upgrade from an older installer"
  if QX_MSI_VERSION=0.9.0 QX_MSI_OLD_RELEASE=1 QX_PACKAGE_OUT=$work/old bash scripts/package.sh win64 \
    >"$work/old.log" 2>&1; then
    target='C:\QX Test'
    targetu="$WINEPREFIX/drive_c/QX Test"
    w msiexec /i "$(winepath -w "$work/old/qxsuite-0.9.0-x64.msi")" /qn "INSTALLDIR=$target" >/dev/null 2>&1 ||
      fail "older installer"
    wineserver -w
    [ -f "$targetu/OldNotes.txt" ] && [ -f "$targetu/qxdevset.exe" ] && ok "older release installed into INSTALLDIR" ||
      fail "older release not in $target"
    # Written by the program at run time: the user's, which an upgrade keeps
    # as they are.
    printf '[Settings]\r\nAutoOff=2\r\nPosition=4\r\n' >"$targetu/qxdevset_QX-7100.ini"
    printf 'held' >"$targetu/qxdevset_QX-7100.ini.lock"
    cp "$targetu/qxdevset_QX-7100.ini" "$work/last.ini"
    cp "$targetu/qxdevset_QX-7100.ini.lock" "$work/last.lock"
    # No INSTALLDIR: the new release finds the folder of the older one.
    w msiexec /i "$(winepath -w "$msi64")" /qn >/dev/null 2>&1 || fail "upgrade"
    wineserver -w
    (cd "$targetu" && find . -type f | sed 's|^\./|QX Suite/|' | LC_ALL=C sort) >"$work/upgraded.list"
    { cat "$work/msi-x64.list"; printf 'QX Suite/%s\n' qxdevset_QX-7100.ini qxdevset_QX-7100.ini.lock; } |
      LC_ALL=C sort | diff - "$work/upgraded.list" >"$work/upgraded.diff" &&
      ok "after the upgrade the new release's files and the user's last-settings file and lock remain" ||
      fail "after the upgrade: $(cat "$work/upgraded.diff")"
    cmp -s "$work/last.ini" "$targetu/qxdevset_QX-7100.ini" && cmp -s "$work/last.lock" "$targetu/qxdevset_QX-7100.ini.lock" &&
      ok "the upgrade kept the last-settings file and its lock with their contents" ||
      fail "the upgrade changed the last-settings file or its lock"
    entry=$(uninstall_entry | sort | tr '\n' ' ')
    [ "$entry" = "DisplayName=QX Label Printer Suite (x64) DisplayVersion=$version " ] &&
      ok "one uninstall entry, version $version" || fail "uninstall entries after the upgrade: $entry"
    w msiexec /x "$(winepath -w "$msi64")" /qn >/dev/null 2>&1 || fail "uninstall after the upgrade"
    wineserver -w
    snapshot "$work/prefix.after2"
    diff "$work/prefix.before" "$work/prefix.after2" >"$work/prefix.diff2" && [ -z "$(ours)" ] &&
      [ ! -e "$targetu/qxdevset_QX-7100.ini" ] && [ ! -e "$targetu/qxdevset_QX-7100.ini.lock" ] &&
      ok "uninstall after the upgrade left nothing, the last-settings file and lock included" ||
      fail "left after the upgrade's uninstall: $(head -20 "$work/prefix.diff2") $(ours)"
  else
    fail "older installer not built: $(tail -5 "$work/old.log")"
  fi
fi

# The x86 installer where 32-bit programs run: silent install into a fresh
# prefix, its files and version, uninstall without a trace.
if [ -f "$msi86" ]; then
  source scripts/windows-presets.sh
  if windows_x86_runs; then
    step "x86 installer under Wine"
    export WINEPREFIX=$work/wine32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d
    unset WINELOADER
    mkdir -p "$WINEPREFIX"
    timeout 900 wine wineboot --init >/dev/null 2>&1
    timeout 900 wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /t REG_SZ /d '' /f >/dev/null 2>&1
    wineserver -w
    snapshot "$work/prefix32.before"
    timeout 900 wine msiexec /i "$(winepath -w "$msi86")" /qn >/dev/null 2>&1 || fail "x86 msiexec /i"
    wineserver -w
    pf32=$(find "$WINEPREFIX/drive_c" -maxdepth 2 -type d -name 'QX Suite' | head -1)
    (cd "$pf32/.." && find "QX Suite" -type f | LC_ALL=C sort) | diff <(LC_ALL=C sort "$work/msi-x86.list") - &&
      ok "x86 installed files" || fail "x86 installed files"
    v=$(timeout 900 wine "$pf32/SDK/qxtconv.exe" --version | tr -d '\r')
    [ "$v" = "qxtconv $version" ] || fail "x86 qxtconv.exe --version: $v"
    timeout 900 wine msiexec /x "$(winepath -w "$msi86")" /qn >/dev/null 2>&1 || fail "x86 msiexec /x"
    wineserver -w
    snapshot "$work/prefix32.after"
    diff "$work/prefix32.before" "$work/prefix32.after" >"$work/prefix32.diff" && ok "x86 uninstall left no file" ||
      fail "x86 uninstall left files: $(head -10 "$work/prefix32.diff")"
  else
    echo "packages: the x86 installer was inspected with msiinfo; not installed (this machine cannot run 32-bit programs)"
  fi
fi

echo "packages: $([ $status = 0 ] && echo passed || echo FAILED) in $((SECONDS - started)) s"
exit $status
