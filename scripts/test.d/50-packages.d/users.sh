#!/usr/bin/env bash
# The installed settings tool (Debian packages installed, run as root by
# 50-packages.sh) as real accounts other than root use it, with umask 077:
# - a printer administrator who is not root (an account in lpadmin) runs
#   get, apply, export and a fleet apply --all against printer simulators in
#   the installed tool's own folder (/var/lib/qx/devset): each exits 0 and
#   the last-settings file holds the values; the folder is root's, group
#   lpadmin, 2775, and the files stay the group's;
# - an account outside lpadmin is refused with the tool's message, whether
#   or not a host description claims Administrator=1 (the packages are a
#   release build), and nothing is written or sent.
# The accounts are made here and removed at the end.
# Usage: users.sh WORK_FOLDER
set -uo pipefail
base=$1
work=$base/users
dir=/var/lib/qx/devset
last=$dir/qxdevset_QX-7100.ini
status=0
fail() { echo "users: FAIL: $*"; status=1; }
ok() { echo "users: ok: $*"; }
for tool in useradd userdel runuser getent; do
  command -v "$tool" >/dev/null || { echo "users: FAIL: $tool is missing"; exit 1; }
done
getent group lpadmin >/dev/null || { echo "users: FAIL: no group lpadmin (cups makes it)"; exit 1; }

admin=qxadm$$
other=qxusr$$
pids=()
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  userdel "$admin" 2>/dev/null
  userdel "$other" 2>/dev/null
}
trap cleanup EXIT
useradd -M -N -g users -G lpadmin -s /bin/sh -d /nonexistent "$admin" || { echo "users: FAIL: useradd $admin"; exit 1; }
useradd -M -N -g users -s /bin/sh -d /nonexistent "$other" || { echo "users: FAIL: useradd $other"; exit 1; }

[ "$(stat -c '%U:%G %a' "$dir")" = "root:lpadmin 2775" ] && ok "$dir is root:lpadmin 2775" ||
  fail "$dir: $(stat -c '%U:%G %a' "$dir")"

# Two printers of one model behind simulators on unix sockets; a host
# description names them (it cannot grant rights in a release build).
mkdir -p "$work/out"
chmod 755 "$base" "$work"
chown "$admin" "$work/out"
{
  printf '[Host]\nUserLocale=ENU\nSystemLocale=ENU\nAdministrator=1\n'
  printf '[Printer:1]\nName=Shop A\nDriver=QX-7100\nPort=USB001\n'
  printf '[Printer:2]\nName=Shop B\nDriver=QX-7100\nPort=USB002\n'
  printf '[UsbPorts]\nUSB001=unix:%s/a.sock\nUSB002=unix:%s/b.sock\n' "$work" "$work"
  printf '[Registry:SOFTWARE\\Corvell Industries, Ltd.\\Qintal\\Driver\\3.0\\QX-7100]\nModelID=QX7100\n'
} >"$work/host.ini"
chmod 644 "$work/host.ini"
for p in a b; do
  qxprinter-sim --unix "$work/$p.sock" --series 52 --model 96 --reset-silence 100 --record "$work/wire-$p.bin" \
    --endpoint-file "$work/endpoint-$p" >/dev/null 2>&1 &
  pids+=($!)
done
for p in a b; do
  for _ in $(seq 100); do [ -s "$work/endpoint-$p" ] && break; sleep 0.05; done
  [ -S "$work/$p.sock" ] || { echo "users: FAIL: simulator $p did not start"; exit 1; }
  chmod 666 "$work/$p.sock"
done

# as USER [QX_HOST=...] ARGS...: the installed tool as that account, umask
# 077, no home, the C locale; standard output and error to out/err.
as() {
  local user=$1
  shift
  local env=(env -i PATH=/usr/bin:/bin LANG=C)
  while [[ "${1:-}" == *=* ]]; do env+=("$1"); shift; done
  timeout 120 runuser -u "$user" -- "${env[@]}" sh -c 'umask 077; exec qxdevset-cli "$@"' qxdevset-cli "$@" \
    </dev/null >"$work/out.txt" 2>"$work/err.txt"
}
ini_has() { tr -d '\r' <"$1" | grep -qx -- "$2"; }
host=QX_HOST=$work/host.ini

# The administrator who is not root.
as "$admin" "$host" -p 'Shop A' get && grep -qx 'AutoOff: None' "$work/out.txt" &&
  ok "lpadmin member: get" || fail "lpadmin member get: $? $(cat "$work/out.txt" "$work/err.txt")"
as "$admin" "$host" -p 'Shop A' apply --auto-off '4 hours' --position +1 &&
  ini_has "$last" 'AutoOff=3' && ini_has "$last" 'Calibration=1' &&
  ok "lpadmin member: apply, the last settings stored in $dir" ||
  fail "lpadmin member apply: $(cat "$work/out.txt" "$work/err.txt"; ls -la "$dir"; cat "$last")"
as "$admin" "$host" -p 'Shop A' export "$work/out/shop-a.dat" && ini_has "$work/out/shop-a.dat" 'AutoOff=3' &&
  ok "lpadmin member: export" || fail "lpadmin member export: $(cat "$work/out.txt" "$work/err.txt")"
as "$admin" "$host" apply --all --auto-off '8 hours' --position -2 &&
  ini_has "$last" 'AutoOff=4' && ini_has "$last" 'Calibration=4' &&  # list positions of 8 hours, -2
  ok "lpadmin member: apply --all" ||
  fail "lpadmin member apply --all: $(cat "$work/out.txt" "$work/err.txt"; cat "$last")"
as "$admin" "$host" -p 'Shop B' get && grep -qx 'AutoOff: 8 hours' "$work/out.txt" ||
  fail "Shop B after apply --all: $(cat "$work/out.txt" "$work/err.txt")"
# The files stay the group's, whatever the umask.
[ "$(stat -c '%G' "$last")" = lpadmin ] && [ $(($(stat -c '0%a' "$last") & 0060)) = $((0060)) ] &&
  ok "last-settings file: group lpadmin, readable and writable by it ($(stat -c '%U:%G %a' "$last"))" ||
  fail "last-settings file rights: $(stat -c '%U:%G %a' "$last")"
# Without a host description the system decides: lpadmin is enough (the
# printer itself is not found without CUPS, but no refusal of rights).
as "$admin" -p 'Shop A' get
grep -q 'Administrator privileges' "$work/err.txt" && fail "lpadmin member refused by the system: $(cat "$work/err.txt")"

# The account outside lpadmin: refused, with or without a host description
# that claims the right; nothing written or sent.
snapshot() { (cd "$dir" && find . -printf '%p %U %G %m %s %T@\n' | sort; cat "$work"/wire-*.bin | md5sum); }
snapshot >"$work/before"
for claim in "$host" ""; do
  # shellcheck disable=SC2086
  as "$other" $claim -p 'Shop A' apply --auto-off '1 hour'
  rc=$?
  [ $rc = 2 ] && grep -qx 'Administrator privileges are required in order to start this tool.' "$work/err.txt" &&
    ok "account outside lpadmin refused${claim:+ (host description claims Administrator=1)}" ||
    fail "account outside lpadmin${claim:+ with the claim}: status $rc, $(cat "$work/out.txt" "$work/err.txt")"
done
snapshot >"$work/after"
diff "$work/before" "$work/after" >/dev/null && ok "the refused account changed no file and sent nothing" ||
  fail "changed by the refused account: $(diff "$work/before" "$work/after")"
exit $status
