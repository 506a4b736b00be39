#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy (bug-prone, CERT, performance and
# concurrency groups; every finding is an error) over each translation unit
# of ours that the native build compiles: libraries, programs, tests, tools
# and benchmarks, and through them the headers of the tree. Build folders,
# GoogleTest and system headers are left out. Every run checks every file:
# a fresh clone has no record of what an earlier run saw. Needs the native
# preset in the run (its compile_commands.json).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
presets=" $* "
if [[ "$presets" != *" native "* ]]; then
  echo "clang-tidy: skipped, it analyses the native build, which is not in this run"
  exit 0
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
if [ -z "$tidy" ] || [ -z "$runner" ]; then
  echo "clang-tidy: clang-tidy or run-clang-tidy missing, skipped"
  exit 0
fi
db=build/native/compile_commands.json
if [ ! -f "$db" ]; then
  cmake --preset native >/dev/null || { echo "clang-tidy: cannot configure the native preset"; exit 1; }
fi
# Our translation units, as anchored patterns for run-clang-tidy.
mapfile -t files < <(python3 - "$root" "$db" <<'PY'
import json, os, re, sys
root, db = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.startswith("..") or rel.startswith("build/") or "googletest" in rel or path in seen:
        continue
    seen.add(path)
    print("^" + re.escape(path) + "$")
PY
)
if [ ${#files[@]} -eq 0 ]; then
  echo "clang-tidy: no translation unit of ours in $db"
  exit 1
fi
# Headers of the tree's own folders; the build folder's are not ours.
dirs=$(find . -mindepth 1 -maxdepth 1 -type d ! -name build ! -name '.*' -printf '%f\n' | sort | paste -sd'|')
echo "clang-tidy: ${#files[@]} translation units of the native build"
start=$(date +%s)
# run-clang-tidy prints each command line and colours clang-tidy's output:
# both are dropped, as are the counts of findings in system headers.
"$runner" -clang-tidy-binary "$tidy" -p build/native -j 2 -quiet -header-filter="^$root/($dirs)/" "${files[@]}" 2>&1 |
  sed -e 's/\x1b\[[0-9;]*m//g' | grep -v -E "^$tidy |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings"
status=${PIPESTATUS[0]}
echo "clang-tidy: $(( $(date +%s) - start )) s"
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: the findings above are errors (fix them, or see .clang-tidy for how checks are tuned)"
  exit 1
fi
echo "clang-tidy: clean"
