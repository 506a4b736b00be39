#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the examples need.
# Safe to run again: packages already present are left alone.
set -euo pipefail
need=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libfontconfig-dev fontconfig
      fonts-dejavu-core libgtest-dev libgmock-dev googletest libbenchmark-dev
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 xxd
      ccache clang-tidy clang-format
      libicu-dev nlohmann-json3-dev jq
      libtiff-dev python3
      xvfb xauth x11-utils xdotool imagemagick fonts-wine
      cups cups-client cups-bsd libcups2-dev libblkid-dev
      libcairo2-dev libpango1.0-dev libpng-dev libzint-dev libzxing-dev zint
      help2man wixl msitools llvm lld lintian dpkg-dev fakeroot man-db
      time fonts-noto-cjk fonts-tlwg-loma-otf fonts-tlwg-typo-otf fonts-sil-scheherazade poppler-utils qpdf
      python3 locales shellcheck git)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if ! dpkg --print-foreign-architectures | grep -q i386; then $SUDO dpkg --add-architecture i386; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The x86 Windows build runs under the 32-bit Wine loader. Where the kernel
# refuses 32-bit programs, install qemu-user (scripts/x86-emulator) and
# register it for them (root only; the registration lasts until the next
# boot). scripts/can-run-win32 says how x86 runs.
# Where they already run emulated, --enable replaces an older registered qemu.
how=$(bash "$(dirname "$0")/can-run-win32") || how=
if [ "$how" != native ]; then
  if [ "$(id -u)" -eq 0 ]; then
    if how=$(bash "$(dirname "$0")/can-run-win32" --enable); then
      echo "setup: 32-bit programs run $how here (qemu-user registered in binfmt_misc)"
    else
      echo "setup: 32-bit programs cannot run here; the x86 Windows tests will be skipped"
    fi
  elif [ -z "$how" ]; then
    echo "setup: this kernel refuses 32-bit programs; the x86 Windows tests need root to install and register" \
      "qemu-user (sudo scripts/can-run-win32 --enable), or run them through scripts/with-x86-emulation"
  fi
fi
