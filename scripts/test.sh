#!/usr/bin/env bash
# Builds the four configurations and runs every suite: native, sanitized
# (with the fuzz targets), Windows x64 and Windows x86 under Wine.
# Usage: scripts/test.sh [native|asan|win64|win32 ...]   (default: all four)
# QX_TEST_D="30-codepages 41-wine-gui": only these suites of scripts/test.d
# (default: all of them; "none" for none).
#
# A failure of one preset (configure, build or tests) or suite does not stop
# the run: what failed is shown where it happened, the rest still runs, and
# the summary at the end lists every part as passed, FAILED or skipped.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
bash scripts/setup.sh || { echo "setup failed: the packages above are needed"; exit 1; }
presets=("$@"); [ ${#presets[@]} -gt 0 ] || presets=(native asan win64 win32)
jobs=$(nproc)
summary=()
status=0
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
started=$SECONDS
took() { echo "$(( (SECONDS - $1) / 60 )) min $(( (SECONDS - $1) % 60 )) s"; }

# How 32-bit programs run here: native, emulated (qemu-user, set up by
# scripts/setup.sh as root or by scripts/with-x86-emulation), or not at all.
# The suites of scripts/test.d read it from QX_WIN32_RUN and skip their x86
# halves when it is empty; emulated or not, they run every case.
export QX_WIN32_RUN=
if [[ " ${presets[*]} " == *" win32 "* ]]; then QX_WIN32_RUN=$(bash scripts/can-run-win32) || QX_WIN32_RUN=; fi

built=()
for p in "${presets[@]}"; do
  t0=$SECONDS
  echo "=== $p: configure and build"
  # The configure output is shown only when it fails (it is long and the
  # same every run); the build output always.
  if ! cmake --preset "$p" >"$logs/$p-configure.log" 2>&1; then
    cat "$logs/$p-configure.log"
    echo "=== $p: configure FAILED"
    summary+=("$p: FAILED (configure)"); status=1
    continue
  fi
  if ! cmake --build --preset "$p" -j "$jobs"; then
    echo "=== $p: build FAILED"
    summary+=("$p: FAILED (build)"); status=1
    continue
  fi
  built+=("$p")
  how=
  if [ "$p" = win32 ]; then
    if [ -z "$QX_WIN32_RUN" ]; then
      echo "=== $p: built; tests skipped: this machine cannot run 32-bit programs (its kernel refuses the 32-bit Wine loader and no emulator is registered: see README)"
      summary+=("$p: skipped (built; no 32-bit execution here)")
      continue
    fi
    how=" ($QX_WIN32_RUN)"
  fi
  echo "=== $p: test$how"
  if ctest --preset "$p" -j "$jobs" --no-tests=error; then
    summary+=("$p: passed$how in $(took "$t0")")
  else
    summary+=("$p: FAILED$how"); status=1
  fi
done
has() { [[ " ${built[*]} " == *" $1 "* ]]; }

# The Windows libraries must write the same bytes as the portable one.
if has native && { has win64 || { has win32 && [ -n "$QX_WIN32_RUN" ]; }; }; then
  t0=$SECONDS
  echo "=== examples: portable and Windows builds write the same bytes"
  ok=1
  if has win64; then bash scripts/compare-builds.sh build/native/bin build/win64/bin || ok=0; fi
  if has win32 && [ -n "$QX_WIN32_RUN" ]; then
    bash scripts/compare-builds.sh build/native/bin build/win32/bin || ok=0
  fi
  if [ $ok = 1 ]; then summary+=("compare: passed in $(took "$t0")"); else summary+=("compare: FAILED"); status=1; fi
fi

# Further suites that span builds or need services of their own (end-to-end
# runs under Wine, a CUPS scheduler, fault injection, static analysis): one
# script each in scripts/test.d/, given the presets built above. A script
# that cannot run with these presets or tools prints why and exits 77
# (counted as skipped).
for suite in scripts/test.d/*.sh; do
  [ -f "$suite" ] || continue
  name=$(basename "$suite" .sh)
  [ -z "${QX_TEST_D:-}" ] || [[ " $QX_TEST_D " == *" $name "* ]] || continue
  t0=$SECONDS
  echo "=== $name"
  bash "$suite" "${built[@]}"
  case $? in
    0) summary+=("$name: passed in $(took "$t0")") ;;
    77) summary+=("$name: skipped") ;;
    *) summary+=("$name: FAILED"); status=1 ;;
  esac
done
printf '%s\n' "${summary[@]}"
passed=0 failed=0 skipped=0
for line in "${summary[@]}"; do
  case "$line" in *FAILED*) failed=$((failed + 1)) ;; *skipped*) skipped=$((skipped + 1)) ;; *) passed=$((passed + 1)) ;; esac
done
echo "suites: $passed passed, $failed failed, $skipped skipped in $(took "$started")"
exit $status
