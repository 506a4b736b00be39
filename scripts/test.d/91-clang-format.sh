#!/usr/bin/env bash
# C and C++ sources follow .clang-format. With a base commit (the branch
# since it left main, or, on main itself, the last commit against its first
# parent; QX_FORMAT_BASE names another; scripts/base-commit fetches the
# history of a shallow clone first): the lines the commits under test changed
# in every file they changed. With none (no history to be had, or a first
# commit): every source of the tree, whole.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
for tool in git git-clang-format clang-format; do
  command -v "$tool" >/dev/null && continue
  # scripts/setup.sh installs them (as root, as CI runs it).
  if [ "$(id -u)" = 0 ]; then
    echo "clang-format: FAIL: $tool is missing (scripts/setup.sh installs git and clang-format)"
    exit 1
  fi
  echo "clang-format: skipped, $tool is missing and installing it needs root (scripts/setup.sh)"
  exit 77
done
source scripts/limits.sh
sources=(-- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  base=
elif [ -n "${QX_FORMAT_BASE:-}" ]; then
  base=$QX_FORMAT_BASE
else
  base=$(scripts/base-commit) || base=
fi

if [ -z "$base" ]; then
  # The whole tree: the files git holds, or, outside a clone, every source
  # outside the build folders.
  if git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files "${sources[@]}")
  else
    mapfile -t files < <(find . -path ./build -prune -o -path ./out -prune -o -type f \
      \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sort)
  fi
  echo "clang-format: no base commit, so the whole tree: ${#files[@]} files"
  if [ ${#files[@]} -eq 0 ]; then
    echo "clang-format: FAIL: no C or C++ source found"
    exit 1
  fi
  if out=$(printf '%s\0' "${files[@]}" | bounded "$QX_LIMIT_TOOL" xargs -0 clang-format --dry-run -Werror 2>&1); then
    echo "clang-format: clean"
    exit 0
  fi
  printf '%s\n' "$out" | grep 'warning:\|error:' | cut -d: -f1 | sort | uniq -c |
    sed 's/^ *\([0-9]*\) \(.*\)/  \2: \1 places/'
  printf '%s\n' "$out" | head -40
  echo "clang-format: the files above need formatting (clang-format -i FILE)"
  exit 1
fi

echo "clang-format: lines changed since $(git rev-parse --short "$base")"
# git clang-format exits 0 when the lines are formatted, 1 when it printed
# the changes they need, and 2 when it could not compare (a bad base).
out=$(bounded "$QX_LIMIT_TOOL" git clang-format --diff --extensions c,cc,cpp,h,hpp "$base" HEAD 2>&1)
case $? in
  0)
    echo "clang-format: clean"
    ;;
  1)
    printf '%s\n' "$out"
    echo "clang-format: the lines above need formatting (clang-format -i FILE, or git clang-format $base)"
    exit 1
    ;;
  *)
    printf '%s\n' "$out"
    echo "clang-format: FAIL: git clang-format could not compare with $base"
    exit 1
    ;;
esac
