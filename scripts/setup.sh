#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the examples need.
# Safe to run again: packages already present are left alone.
set -euo pipefail
need=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libfontconfig-dev fontconfig
      fonts-dejavu-core libgtest-dev libgmock-dev googletest libbenchmark-dev
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 xxd
      ccache clang-tidy clang-format
      libicu-dev nlohmann-json3-dev jq
      xvfb xauth x11-utils xdotool imagemagick fonts-wine
      cups cups-client cups-bsd libcups2-dev libblkid-dev
      libcairo2-dev libpango1.0-dev libzint-dev libzxing-dev zint
      help2man wixl msitools llvm lld lintian dpkg-dev fakeroot man-db
      fonts-noto-cjk fonts-tlwg-loma-otf fonts-tlwg-typo-otf fonts-sil-scheherazade)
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
