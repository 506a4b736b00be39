# shellcheck shell=bash
# The client side of a GUI probe session, for scripts that started the probe
# as the coprocess PROBE (coproc PROBE { ... qxgui-probe.exe; }).
#
# probe_send WORDS...: one command line to the probe, words separated by tabs.
# probe WORDS...: one command; its answer lines in R; false on ERR or when the
#   probe does not answer within PROBE_WAIT seconds (default 120; the probe's
#   own waits are shorter).
# get NAME: the rest of the answer line in R that starts with NAME.
# start_display WORK: an Xvfb on a free display, its pid in `xvfb` and its
#   name exported as DISPLAY; false (with the server's log on stderr) when
#   it does not start within 10 s.
R=()
probe_send() { local IFS=$'\t'; echo "$*" >&"${PROBE[1]}"; }
probe() {
  R=()
  probe_send "$@" || return 1
  local line
  while IFS= read -r -t "${PROBE_WAIT:-120}" line <&"${PROBE[0]}"; do
    [ "$line" = . ] && { [[ "${R[*]:-}" != *ERR* ]]; return; }
    R+=("$line")
  done
  R+=("ERR probe did not answer")
  return 1
}
get() {
  local l
  for l in "${R[@]}"; do [[ "$l" == "$1 "* ]] && { echo "${l#"$1 "}"; return 0; }; done
  return 1
}
start_display() {
  exec 5>"$1/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$1/xvfb.log" 2>&1 &
  # shellcheck disable=SC2034 # read by the caller's clean-up
  xvfb=$!
  exec 5>&-
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { cat "$1/xvfb.log" >&2; return 1; }
  DISPLAY=:$(head -1 "$1/display")
  export DISPLAY
}
