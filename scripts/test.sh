#!/usr/bin/env bash
# Builds the four configurations and runs every suite: native, sanitized
# (with the fuzz targets), Windows x64 and Windows x86 under Wine.
# Usage: scripts/test.sh [native|asan|win64|win32 ...]   (default: all four)
# QX_TEST_D="30-codepages 41-wine-gui": only these suites of scripts/test.d
# (default: all of them; "none" for none).
#
# A failure of one preset (configure, build or tests) or suite does not stop
# the run: what failed is shown where it happened, the rest still runs, and
# the summary at the end lists every part as passed, FAILED or skipped, and
# every skipped GoogleTest case of the presets with its reason.
#
# Skips: what may be skipped, and under which condition, is listed in
# scripts/allowed-skips. With CI=true (.ci/run sets it) a skipped preset,
# suite or GoogleTest case that is not listed there, or whose condition does
# not hold on this machine, fails the run.
#
# Time: every step runs under a limit and the run as a whole under
# QX_TEST_LIMIT_MIN minutes (default 80, below CI's 90): a step that runs out
# is ended and FAILED with its name and limit; steps left when the run's
# time is up are FAILED as not run. Step limits (minutes): configure 10,
# build 40, CTest run of a preset 40 (each test also has its own TIMEOUT),
# comparison of the builds 20, each suite of scripts/test.d 25
# (QX_SUITE_LIMIT_MIN).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
presets=("$@"); [ ${#presets[@]} -gt 0 ] || presets=(native asan win64 win32)
ci=${CI:-}
limit_min=${QX_TEST_LIMIT_MIN:-80}
# A run started through scripts/with-x86-emulation (below) keeps the first
# run's start, so the limit covers both.
[ -n "${QX_TEST_DEADLINE:-}" ] || export QX_TEST_DEADLINE=$(( $(date +%s) + limit_min * 60 ))
if [ -z "${QX_TEST_SETUP_DONE:-}" ]; then
  timeout -k 60 30m bash scripts/setup.sh || { echo "setup failed: the packages above are needed"; exit 1; }
  export QX_TEST_SETUP_DONE=1
fi
# How 32-bit programs run here: native, emulated (qemu-user, set up by
# scripts/setup.sh as root or by scripts/with-x86-emulation), or not at all.
# The suites of scripts/test.d read it from QX_WIN32_RUN and skip their x86
# halves when it is empty; emulated or not, they run every case. Where
# neither the kernel nor a registered emulator runs them (as root, the
# emulator is registered first) but a user namespace with a binfmt_misc of
# its own can, the whole run goes through scripts/with-x86-emulation.
export QX_WIN32_RUN=
if [[ " ${presets[*]} " == *" win32 "* ]]; then
  QX_WIN32_RUN=$(bash scripts/can-run-win32) || QX_WIN32_RUN=
  if [ -z "$QX_WIN32_RUN" ] && [ "$(id -u)" = 0 ]; then
    QX_WIN32_RUN=$(timeout 600 bash scripts/can-run-win32 --enable 2>/dev/null) || QX_WIN32_RUN=
  fi
  if [ -z "$QX_WIN32_RUN" ] && [ -z "${QX_TEST_IN_X86_NS:-}" ] &&
    timeout 300 bash scripts/with-x86-emulation bash scripts/can-run-win32 >/dev/null 2>&1; then
    echo "=== 32-bit programs run here in a namespace of their own: the run goes through scripts/with-x86-emulation"
    QX_TEST_IN_X86_NS=1 exec bash scripts/with-x86-emulation bash scripts/test.sh "${presets[@]}"
  fi
fi

jobs=$(nproc)
summary=()
skips=()
status=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
started=$SECONDS
took() { echo "$(( (SECONDS - $1) / 60 )) min $(( (SECONDS - $1) % 60 )) s"; }

# bounded NAME MINUTES COMMAND...: runs COMMAND under the smaller of its own
# limit and the time left to the run. Exit status 124 when a limit ended it
# (after saying which), 125 when no time was left to start it.
bounded() {
  local name=$1 minutes=$2 left limit rc
  shift 2
  left=$(( QX_TEST_DEADLINE - $(date +%s) ))
  if [ "$left" -le 0 ]; then
    echo "=== $name: not run: the run's time limit of $limit_min min is reached"
    return 125
  fi
  limit=$(( minutes * 60 < left ? minutes * 60 : left ))
  # timeout runs the step in a process group of its own, which it ends as a
  # whole; such a group may not read a terminal, so the step reads nothing.
  timeout -k 30 "$limit" "$@" </dev/null
  rc=$?
  if [ $rc = 124 ] || [ $rc = 137 ]; then
    echo "=== $name: ended by its time limit of $(( limit / 60 )) min $(( limit % 60 )) s"
    return 124
  fi
  return $rc
}
# Why a bounded step failed, for the summary.
why() {
  case $1 in
    124) echo "time limit reached" ;;
    125) echo "not run: the run's time limit of $limit_min min is reached" ;;
    *) echo "$2" ;;
  esac
}
# allowed WHERE WHAT BUILD: the skip is listed in scripts/allowed-skips for
# WHERE and its condition holds here.
allowed() {
  local where what condition
  while read -r where what condition; do
    [[ -z "$where" || "$where" == \#* ]] && continue
    [[ ",$where," == *",$1,"* && "$what" == "$2" ]] || continue
    BUILD=$3 timeout 600 bash -c "$condition" </dev/null >/dev/null 2>&1 && return 0
  done <scripts/allowed-skips
  return 1
}
# note_skip NAME REASON WHERE WHAT: a summary line for a skip; in CI a skip
# that is not allowed here fails the run.
note_skip() {
  if allowed "$3" "$4" "build/$1"; then
    summary+=("$1: skipped ($2)")
  elif [ "$ci" = true ]; then
    summary+=("$1: FAILED (skipped, which is not allowed on this machine in CI: $2; see scripts/allowed-skips)")
    status=1
  else
    summary+=("$1: skipped ($2; CI would fail this: see scripts/allowed-skips)")
  fi
}

built=()
for p in "${presets[@]}"; do
  t0=$SECONDS
  echo "=== $p: configure and build"
  # The configure output is shown only when it fails (it is long and the
  # same every run); the build output always.
  bounded "$p: configure" 10 cmake --preset "$p" >"$logs/$p-configure.log" 2>&1
  rc=$?
  if [ $rc != 0 ]; then
    cat "$logs/$p-configure.log"
    echo "=== $p: configure FAILED"
    summary+=("$p: FAILED (configure: $(why $rc failed))"); status=1
    continue
  fi
  bounded "$p: build" 40 cmake --build --preset "$p" -j "$jobs"
  rc=$?
  if [ $rc != 0 ]; then
    echo "=== $p: build FAILED"
    summary+=("$p: FAILED (build: $(why $rc failed))"); status=1
    continue
  fi
  built+=("$p")
  how=
  if [ "$p" = win32 ]; then
    if [ -z "$QX_WIN32_RUN" ]; then
      echo "=== $p: built; tests skipped: this machine cannot run 32-bit programs (its kernel refuses the 32-bit Wine loader and no emulator can be registered: see README)"
      note_skip "$p" "built; no 32-bit execution here" win32 win32
      continue
    fi
    how=" ($QX_WIN32_RUN)"
  fi
  echo "=== $p: test$how"
  # Each GoogleTest binary writes its results here; they are read after the
  # run to list the cases that skipped.
  rm -rf "build/$p/test-results"
  mkdir -p "build/$p/test-results"
  bounded "$p: tests" 40 ctest --preset "$p" -j "$jobs" --no-tests=error \
    --output-junit "$PWD/build/$p/test-results/ctest-junit.xml"
  rc=$?
  checked=$(python3 scripts/check-skips "$p" "build/$p")
  checks=$?
  [ -z "$checked" ] || { echo "$checked"; mapfile -t -O "${#skips[@]}" skips <<<"$checked"; }
  if [ $rc = 0 ] && [ $checks = 0 ]; then
    summary+=("$p: passed$how in $(took "$t0")")
  elif [ $rc = 0 ]; then
    summary+=("$p: FAILED$how (skipped cases not allowed here, or a test without results or TIMEOUT: below)"); status=1
  else
    summary+=("$p: FAILED$how ($(why $rc "tests failed"))"); status=1
  fi
done
has() { [[ " ${built[*]} " == *" $1 "* ]]; }

# The Windows libraries must write the same bytes as the portable one.
if has native && { has win64 || { has win32 && [ -n "$QX_WIN32_RUN" ]; }; }; then
  t0=$SECONDS
  echo "=== examples: portable and Windows builds write the same bytes"
  ok=1 rc=0
  if has win64; then bounded "compare win64" 20 bash scripts/compare-builds.sh build/native/bin build/win64/bin || { rc=$?; ok=0; }; fi
  if has win32 && [ -n "$QX_WIN32_RUN" ]; then
    bounded "compare win32" 20 bash scripts/compare-builds.sh build/native/bin build/win32/bin || { rc=$?; ok=0; }
  fi
  if [ $ok = 1 ]; then summary+=("compare: passed in $(took "$t0")"); else summary+=("compare: FAILED ($(why $rc "different bytes"))"); status=1; fi
fi

# Further suites that span builds or need services of their own (end-to-end
# runs under Wine, a CUPS scheduler, fault injection, static analysis): one
# script each in scripts/test.d/, given the presets built above. A script
# that cannot run with these presets or tools prints why and exits 77
# (counted as skipped; in CI only where scripts/allowed-skips allows it).
for suite in scripts/test.d/*.sh; do
  [ -f "$suite" ] || continue
  name=$(basename "$suite" .sh)
  [ -z "${QX_TEST_D:-}" ] || [[ " $QX_TEST_D " == *" $name "* ]] || continue
  t0=$SECONDS
  echo "=== $name"
  bounded "$name" "${QX_SUITE_LIMIT_MIN:-25}" bash "$suite" "${built[@]}"
  rc=$?
  case $rc in
    0) summary+=("$name: passed in $(took "$t0")") ;;
    77) note_skip "$name" "the suite says why above" suite "$name" ;;
    *) summary+=("$name: FAILED ($(why $rc failed))"); status=1 ;;
  esac
done
printf '%s\n' "${summary[@]}"
if [ ${#skips[@]} -gt 0 ]; then
  echo "skipped tests and GoogleTest cases (CTest counts a binary whose cases skipped as passed), tests without results or TIMEOUT:"
  printf '  %s\n' "${skips[@]}"
fi
passed=0 failed=0 skipped=0
for line in "${summary[@]}"; do
  case "$line" in *FAILED*) failed=$((failed + 1)) ;; *skipped*) skipped=$((skipped + 1)) ;; *) passed=$((passed + 1)) ;; esac
done
echo "suites: $passed passed, $failed failed, $skipped skipped in $(took "$started"); ${#skips[@]} tests or cases skipped"
exit $status
