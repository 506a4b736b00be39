# shellcheck shell=bash
# Sourced by the settings tool's end-to-end tests. A build without
# QX_HOST_GRANTS_RIGHTS (release) lets no host description grant
# administrator rights: the cases then need an account that has them, and
# the test is skipped (exit 77) for any other account.
if [ "${QX_HOST_GRANTS_RIGHTS:-ON}" = OFF ] && [ "$(id -u)" != 0 ] && ! id -nG | tr ' ' '\n' | grep -qx lpadmin; then
  echo "skipped: a release build, and this account is neither root nor in lpadmin"
  exit 77
fi
