#!/usr/bin/env bash
# The lines of C and C++ sources changed by the commits under test follow
# .clang-format. The commits under test are those of the branch since it
# left main, or, on main itself (a CI checkout), the last commit against its
# first parent. QX_FORMAT_BASE names another base. Lines nobody changed are
# not checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v git-clang-format >/dev/null || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "clang-format: git or git-clang-format missing, skipped"
  exit 77
fi
base=${QX_FORMAT_BASE:-$(scripts/base-commit || true)}
if [ -z "$base" ]; then
  echo "clang-format: no parent commit to compare with, skipped"
  exit 77
fi
echo "clang-format: lines changed since $(git rev-parse --short "$base")"
out=$(git clang-format --diff --extensions c,cc,cpp,h,hpp "$base" HEAD 2>&1 || true)
case "$out" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "clang-format: clean"
    ;;
  *)
    printf '%s\n' "$out"
    echo "clang-format: the lines above need formatting (clang-format -i FILE, or git clang-format $base)"
    exit 1
    ;;
esac
