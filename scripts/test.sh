#!/usr/bin/env bash
# Builds the four configurations and runs every suite: native, sanitized
# (with the fuzz targets), Windows x64 and Windows x86 under Wine.
# Usage: scripts/test.sh [native|asan|win64|win32 ...]   (default: all four)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
presets=("$@"); [ ${#presets[@]} -gt 0 ] || presets=(native asan win64 win32)
jobs=$(nproc)
summary=()
status=0
for p in "${presets[@]}"; do
  echo "=== $p: configure and build"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  if [ "$p" = win32 ] && ! bash scripts/can-run-win32; then
    echo "=== $p: built; tests skipped: this machine cannot run 32-bit programs (its kernel refuses the 32-bit Wine loader)"
    summary+=("$p: skipped (built; no 32-bit execution here)")
    continue
  fi
  echo "=== $p: test"
  if ctest --preset "$p" -j "$jobs" --no-tests=error; then summary+=("$p: passed"); else summary+=("$p: FAILED"); status=1; fi
done
# The Windows libraries must write the same bytes as the portable one.
winbins=()
for p in "${presets[@]}"; do
  case "$p" in
    win64) winbins+=("build/$p/bin") ;;
    win32) ! bash scripts/can-run-win32 || winbins+=("build/$p/bin") ;;
  esac
done
if [[ " ${presets[*]} " == *" native "* ]] && [ ${#winbins[@]} -gt 0 ]; then
  echo "=== examples: portable and Windows builds write the same bytes"
  if bash scripts/compare-builds.sh build/native/bin "${winbins[@]}"; then
    summary+=("compare: passed")
  else
    summary+=("compare: FAILED"); status=1
  fi
fi
# Further suites that span builds or need services of their own (end-to-end
# runs under Wine, a CUPS scheduler, fault injection, static analysis): one
# script each in scripts/test.d/, given the presets built above. A script
# that cannot run with these presets prints why and exits 0.
for suite in scripts/test.d/*.sh; do
  [ -f "$suite" ] || continue
  name=$(basename "$suite" .sh)
  echo "=== $name"
  if bash "$suite" "${presets[@]}"; then summary+=("$name: passed"); else summary+=("$name: FAILED"); status=1; fi
done
printf '%s\n' "${summary[@]}"
passed=0 failed=0 skipped=0
for line in "${summary[@]}"; do
  case "$line" in *FAILED) failed=$((failed + 1)) ;; *skipped*) skipped=$((skipped + 1)) ;; *) passed=$((passed + 1)) ;; esac
done
echo "suites: $passed passed, $failed failed, $skipped skipped"
exit $status
