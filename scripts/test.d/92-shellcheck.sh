#!/usr/bin/env bash
# The shellcheck linter over every shell script of the tree: the files ending in .sh,
# and every other file git holds whose first line names sh or bash (the
# scripts of scripts/, .ci/run, the Debian maintainer scripts). Settings in
# .shellcheckrc. Every finding, of any severity, fails the suite.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
if ! command -v shellcheck >/dev/null; then
  # scripts/setup.sh installs it (as root, as CI runs it).
  if [ "$(id -u)" = 0 ]; then
    echo "shellcheck: FAIL: shellcheck is missing (scripts/setup.sh installs it)"
    exit 1
  fi
  echo "shellcheck: skipped, shellcheck is missing and installing it needs root (scripts/setup.sh)"
  exit 77
fi
source scripts/limits.sh
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t all < <(git ls-files)
else
  mapfile -t all < <(find . -path ./build -prune -o -path ./out -prune -o -path ./.git -prune -o -type f -print |
    sed 's|^\./||' | sort)
fi
scripts=()
for f in "${all[@]}"; do
  [ -f "$f" ] || continue
  case $f in
    *.sh) scripts+=("$f") ;;
    *.md | *.txt | *.cpp | *.h | *.c | *.json | *.cmake | *.in) ;;
    *) head -n 1 "$f" 2>/dev/null | grep -qE '^#!.*([/ ]sh|bash)( |$)' && scripts+=("$f") ;;
  esac
done
if [ ${#scripts[@]} -eq 0 ]; then
  echo "shellcheck: FAIL: no shell script found"
  exit 1
fi
echo "shellcheck: ${#scripts[@]} scripts"
if bounded "$QX_LIMIT_TOOL" shellcheck --severity=style "${scripts[@]}"; then
  echo "shellcheck: clean"
else
  echo "shellcheck: the findings above fail the suite (fix them; .shellcheckrc holds the tree's settings)"
  exit 1
fi
