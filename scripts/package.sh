#!/usr/bin/env bash
# Writes every package into out/packages/:
#   Debian packages of the portable build (CPack, from build/package: the
#   native build without the switches made for tests):
#     qxsuite-tools, libqxtconv1, libqxcaps1, libqxpreview1, libqxsuite-dev
#   Windows installers (wixl, from build/win64 and build/win32):
#     qxsuite-VERSION-x64.msi, qxsuite-VERSION-x86.msi
# Builds what the packages need first (an up-to-date build folder costs only
# the check). Usage: scripts/package.sh [native] [win64] [win32]  (default all)
# Environment, for tests of upgrades: QX_MSI_VERSION (the version the
# installers carry) and QX_MSI_OLD_RELEASE=1 (adds a file that only an older
# release has); QX_PACKAGE_OUT (another output folder).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/setup.sh
presets=("$@"); [ ${#presets[@]} -gt 0 ] || presets=(native win64 win32)
out=${QX_PACKAGE_OUT:-$top/out/packages}
mkdir -p "$out"
jobs=$(nproc)

configure() {
  [ -f "build/$1/build.ninja" ] || cmake --preset "$1" >/dev/null
}
version=$(sed -n 's/^project(qxsuite VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no project version in CMakeLists.txt"; exit 1; }

deb() {
  configure package
  cmake --build --preset package -j "$jobs" --target qxtconv-cli qxdevset-cli qxcaps-query qxprinter-sim \
    qxdrv-data qxtconv qxcaps qxpreview qxdrv qxdrv-example qxdevset_ENU qx-man
  local work
  work=$(mktemp -d /tmp/qx-cpack-XXXXXX)
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" RETURN
  (cd build/package && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; echo "package: cpack failed"; return 1; }
  rm -f "$out"/*.deb
  mv "$work"/*.deb "$out/"
  echo "package: Debian packages:"
  ls -1 "$out"/*.deb
}

msi() {
  local preset=$1 arch=$2
  configure "$preset"
  cmake --build --preset "$preset" -j "$jobs" --target qxdevset qxdevset_ENU qxdevset-cli qxtconv qxtconv-cli \
    qxcaps qxtconv-sdk
  local v=${QX_MSI_VERSION:-$version}
  local name=qxsuite-$v-$arch.msi
  # wixl takes source paths relative to the folder it runs in.
  (cd "$top" && wixl -a "$arch" -D Version="$v" -D Arch="$arch" -D OldRelease="${QX_MSI_OLD_RELEASE:-0}" \
    -D BinDir="build/$preset/bin" -D SdkDir="build/$preset/sdk" -D SourceDir=. \
    -o "$out/$name" packaging/wix/qxsuite.wxs)
  # What wixl cannot express: the last-settings files the program writes
  # beside itself (qxdevset_<model>.ini, its lock file, and the hidden
  # temporary of an interrupted write) go with it. Wildcards for any model; the models of the
  # shipped settings file also by their exact names, for installers that do
  # not expand wildcards in this table.
  local rows=("LastSettings|qxdevset_*.ini" "LastSettingsLock|qxdevset_*.ini.lock" "LastSettingsTemp|.qxdevset_*") i=0 model
  for model in $(sed -n 's/^CompatibleModel=//p' examples/devset/qxdevset.ini | tr -d '\r' | tr ',' ' '); do
    i=$((i + 1))
    rows+=("LastSettings$i|qxdevset_$model.ini" "LastSettingsLock$i|qxdevset_$model.ini.lock")
  done
  local row queries=()
  for row in "${rows[@]}"; do
    queries+=(-q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('${row%%|*}', 'Devset', '${row#*|}', 'INSTALLDIR', 2)")
  done
  # An upgrade keeps those files: the older release is removed after this
  # one is installed (RemoveExistingProducts after InstallFinalize; wixl
  # places it after InstallValidate and ignores MajorUpgrade's Schedule).
  # The component that carries the removal rows is then still used by this
  # release, so the older release's uninstall leaves it, and its rows do not
  # run; files only the older release had still go. Every component keeps
  # its GUID and key path across releases, as this order requires. Only an
  # uninstall of its own removes the user's files.
  queries+=(-q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 6601 WHERE \`Action\` = 'RemoveExistingProducts'")
  msibuild "$out/$name" "${queries[@]}"
  echo "package: $out/$name"
}

for p in "${presets[@]}"; do
  case "$p" in
    native) deb ;;
    win64) msi win64 x64 ;;
    win32) msi win32 x86 ;;
    *) echo "package: unknown preset $p (native, win64, win32)"; exit 2 ;;
  esac
done
