#!/usr/bin/env bash
# The set-up scripts whose answers other scripts capture, as a fresh machine
# meets them, without changing this machine: each case runs in a user and
# mount namespace of its own (root there, nothing shared with the machine).
# - scripts/x86-emulator --install where no emulator is installed yet: apt
#   (a stand-in on PATH that talks on standard output as apt does) installs
#   it, and standard output is the emulator's path, one line, nothing else.
#   /usr/bin is an overlay in the namespace, so the emulator can be missing
#   and then installed; apt's sources folder is a scratch folder.
# - scripts/can-run-win32 --enable against a binfmt_misc of the namespace's
#   own (Linux 6.7 or later): once where binfmt_misc is not mounted, once
#   where an older emulator is registered; standard output is the one word
#   "emulated" and the 32-bit Wine loader starts. Needs qemu-user 10 and the
#   32-bit Wine loader (scripts/setup.sh installs both where 32-bit programs
#   need the emulator).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
top=$PWD
if ! timeout 20 unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "setup: skipped, this machine gives no user and mount namespace to test in"
  exit 77
fi
work=$(mktemp -d /tmp/qx-setup-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "setup: FAIL: $*"; status=1; }
ok() { echo "setup: ok: $*"; }

# Runs a script (text on standard input) as root of a new user and mount
# namespace.
in_namespace() { timeout 120 unshare --user --map-root-user --mount -- bash -s "$@"; }

# --- x86-emulator --install ------------------------------------------------------
mkdir -p "$work/stub" "$work/upper" "$work/overlay-work" "$work/sources"
# apt as it talks on a real machine: progress on standard output.
cat >"$work/stub/apt-get" <<'STUB'
#!/usr/bin/env bash
case "$1" in
  indextargets) echo "http://deb.example/debian" ;;
  update) echo "Get:1 http://deb.example/debian bookworm-backports InRelease [59.4 kB]"
          echo "Reading package lists..." ;;
  install) echo "Reading package lists..."; echo "Setting up qemu-user (1:10.0.2) ..."
           cp "$QX_STUB_QEMU" /usr/bin/qemu-i386 && chmod 755 /usr/bin/qemu-i386 ;;
esac
STUB
chmod 755 "$work/stub/apt-get"
printf '#!/bin/sh\necho "qemu-i386 version 10.0.2"\n' >"$work/fake-qemu"
# A machine without the emulator: /usr/bin an overlay without it, apt's
# sources a scratch folder, apt the stand-in (installing QX_STUB_QEMU).
fresh_machine() {
  cat <<'NS'
work=$1 top=$2
rm -rf "$work/upper" "$work/overlay-work" && mkdir -p "$work/upper" "$work/overlay-work" || exit 90
mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$work/upper,workdir=$work/overlay-work" /usr/bin || exit 90
mount --bind "$work/sources" /etc/apt/sources.list.d || exit 90
rm -f /usr/bin/qemu-i386
unset QX_X86_QEMU
export PATH=$work/stub:$PATH
# Never the machine's apt.
[ "$(command -v apt-get)" = "$work/stub/apt-get" ] || exit 90
NS
}
# shellcheck disable=SC2016
{ fresh_machine; echo 'bash "$top/scripts/x86-emulator" --install'; } |
  QX_STUB_QEMU=$work/fake-qemu in_namespace "$work" "$top" >"$work/install.out" 2>"$work/install.err"
rc=$?
if [ $rc = 90 ]; then
  echo "setup: note: no overlay of /usr/bin in a namespace here; x86-emulator --install not tried: $(cat "$work/install.err")"
elif [ $rc = 0 ] && [ "$(cat "$work/install.out")" = /usr/bin/qemu-i386 ]; then
  ok "x86-emulator --install prints only the emulator's path (apt's talk went to standard error)"
else
  fail "x86-emulator --install: status $rc, standard output:"; cat "$work/install.out"
  sed 's/^/  stderr: /' "$work/install.err"
fi

# --- can-run-win32 --enable --------------------------------------------------------
# As setup.sh runs it on a fresh machine: the emulator is not installed yet
# (apt, the stand-in, installs a copy of this machine's), binfmt_misc is the
# namespace's own, unmounted or holding an older emulator.
if ! qemu=$(bash scripts/x86-emulator 2>/dev/null); then
  echo "setup: note: no qemu-user 10 here (needed only where the kernel refuses 32-bit programs); can-run-win32 --enable not tried"
elif [ ! -x /usr/lib/wine/wine ]; then
  echo "setup: note: no 32-bit Wine loader here; can-run-win32 --enable not tried"
else
  cp "$qemu" "$work/qemu-i386"
  for start in unmounted older; do
    # shellcheck disable=SC2016
    { fresh_machine; cat <<'NS'; } | QX_STUB_QEMU=$work/qemu-i386 in_namespace "$work" "$top" "$start" >"$work/enable.out" 2>"$work/enable.err"
start=$3 binfmt=/proc/sys/fs/binfmt_misc
# The namespace's own binfmt_misc, empty: from now on the kernel consults
# it and no longer the machine's, which nothing below can change.
mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || exit 91
if [ "$start" = older ]; then
  # An emulator that an earlier set-up registered, which fails the loader.
  mkdir -p "$work/old" && printf '#!/bin/sh\nexit 1\n' >"$work/old/qemu-i386" && chmod 755 "$work/old/qemu-i386"
  bash "$top/scripts/x86-binfmt" "$binfmt" "$work/old/qemu-i386" >&2 || exit 90
else
  # Not mounted: can-run-win32 mounts it (the same, namespace's instance).
  umount "$binfmt" && mount -t tmpfs none "$binfmt" || exit 90
fi
how=$(bash "$top/scripts/can-run-win32" --enable) || exit
printf '%s\n' "$how"
if [ "$how" = emulated ]; then
  grep -qx "interpreter /usr/bin/qemu-i386" "$binfmt/qemu-i386" ||
    { echo "not registered: $(cat "$binfmt/qemu-i386")" >&2; exit 1; }
fi
timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1 || { echo "the 32-bit loader does not start" >&2; exit 1; }
NS
    rc=$?
    out=$(cat "$work/enable.out")
    if [ $rc = 90 ] || [ $rc = 91 ]; then
      echo "setup: note: no overlay or binfmt_misc of a namespace's own here (Linux 6.7 or later); can-run-win32 --enable ($start) not tried"
    elif [ $rc = 0 ] && { [ "$out" = emulated ] || [ "$out" = native ]; }; then
      ok "can-run-win32 --enable on a fresh machine ($start binfmt_misc) prints only \"$out\" and the 32-bit loader starts"
    else
      fail "can-run-win32 --enable on a fresh machine ($start binfmt_misc): status $rc, standard output:"
      cat "$work/enable.out"
      sed 's/^/  stderr: /' "$work/enable.err"
    fi
  done
fi
echo "setup: $([ $status = 0 ] && echo passed || echo FAILED)"
exit $status
