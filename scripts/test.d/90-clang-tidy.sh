#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy (bug-prone, CERT, performance and
# concurrency groups; every finding is an error) over each translation unit
# of ours, and through them the headers of the tree. Build folders,
# GoogleTest and system headers are left out.
#
# Which units: those the commits under test changed (as the format check
# takes them: the branch since it left main, or on main the last commit),
# those that include a changed header of ours, and a rotating share of the
# rest: the units whose place in the sorted list, modulo QX_TIDY_SHARE (4),
# equals this turn: the number of days since 1970 (UTC) modulo
# QX_TIDY_SHARE. The turn depends on nothing the clone holds, so a shallow
# clone rotates as a full one does: the runs of any QX_TIDY_SHARE
# consecutive days check every unit between them, and every run on a day
# checks the same share. QX_TIDY_TURN=N picks a turn, QX_TIDY_ALL=1 checks
# every unit. Where no base commit is found (scripts/base-commit fetches the
# history of a shallow clone first), the changed units are not known and
# only the turn's share is checked; the run says so.
#
# One pass per preset of the run, each over the units the native build does
# not compile:
#  native: libraries, programs, tests, tools and benchmarks;
#  win64:  the Windows-only sources (platform, the settings dialog program,
#          Windows tests and tools), parsed as for MinGW x64 with the C and
#          C++ headers the MinGW compiler uses;
#  asan:   the fuzz harnesses.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
presets=" $* "
passes=()
for p in native win64 asan; do
  [[ "$presets" == *" $p "* ]] && passes+=("$p")
done
if [ ${#passes[@]} -eq 0 ]; then
  echo "clang-tidy: skipped, it analyses the native, win64 and asan builds, none of which is in this run"
  exit 77
fi
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
if [ -z "$tidy" ] || [ -z "$runner" ] || ! command -v python3 >/dev/null; then
  # scripts/setup.sh installs them (as root, as CI runs it).
  if [ "$(id -u)" = 0 ]; then
    echo "clang-tidy: FAIL: clang-tidy, run-clang-tidy or python3 is missing (scripts/setup.sh installs them)"
    exit 1
  fi
  echo "clang-tidy: skipped, clang-tidy, run-clang-tidy or python3 is missing and installing them needs root (scripts/setup.sh)"
  exit 77
fi
source scripts/limits.sh
# The other passes leave out what the native pass covers: its database is
# needed by all of them (configuring is enough).
for p in native "${passes[@]}"; do
  if [ ! -f "build/$p/compile_commands.json" ]; then
    cmake --preset "$p" >/dev/null || { echo "clang-tidy: cannot configure the $p preset"; exit 1; }
  fi
done
# Headers of the tree's own folders; the build folder's are not ours.
dirs=$(find . -mindepth 1 -maxdepth 1 -type d ! -name build ! -name '.*' -printf '%f\n' | sort | paste -sd'|')

# The commits under test and the files they changed (see the top).
share=${QX_TIDY_SHARE:-4}
turn=${QX_TIDY_TURN:-$(( $(date -u +%s) / 86400 ))}
changed=()
if [ "${QX_TIDY_ALL:-0}" = 1 ] || ! git rev-parse --git-dir >/dev/null 2>&1; then
  share=1
elif base=$(scripts/base-commit); then
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" HEAD)
  echo "clang-tidy: ${#changed[@]} files changed since $(git rev-parse --short "$base")"
else
  echo "clang-tidy: no base commit found, so the changed units are not known: this turn's share only"
fi
turn=$((turn % share))
export QX_TIDY_SHARE_N=$share QX_TIDY_TURN=$turn QX_TIDY_CHANGED="${changed[*]:-}"

# Our C and C++ translation units of build/$1 as anchored patterns for
# run-clang-tidy; with a second database, without the units it compiles too.
# Of those, the changed ones, those including a changed header, and this
# turn's share of the rest (see the top). The first line is the number of
# units of ours before that choice.
units() {
  python3 - "$root" "$@" <<'PY'
import json, os, re, subprocess, sys
root = sys.argv[1]
share = int(os.environ["QX_TIDY_SHARE_N"])
turn = int(os.environ["QX_TIDY_TURN"])
changed = {os.path.join(root, f) for f in os.environ["QX_TIDY_CHANGED"].split()}
headers = {f for f in changed if not f.endswith((".c", ".cc", ".cpp"))}
# Units that include a changed header, through any other header: the
# dependencies the build recorded (ninja -t deps, the source first), or
# where the build has not run yet, the units that name it in an #include.
build = os.path.dirname(os.path.abspath(sys.argv[2]))
touched, recorded = set(), False
if headers:
    try:
        deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True).stdout
    except OSError:
        deps = ""
    for block in re.split(r"\n(?=\S)", deps):
        lines = [l.strip() for l in block.splitlines()[1:] if l.strip()]
        if not lines:
            continue
        recorded = True
        paths = {os.path.normpath(os.path.join(build, l)) for l in lines}
        if paths & headers:
            touched.add(os.path.normpath(os.path.join(build, lines[0])))
include = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.M)
names = {os.path.basename(h) for h in headers}
def wanted(index, path):
    if share <= 1 or path in changed or index % share == turn or path in touched:
        return True
    if not headers or recorded:
        return False
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return True
    return any(os.path.basename(name) in names for name in include.findall(text))
def ours(db):
    found = set()
    for entry in json.load(open(db)):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        rel = os.path.relpath(path, root)
        if rel.startswith("..") or rel.startswith("build/") or "googletest" in rel:
            continue
        if path.endswith((".c", ".cc", ".cpp")):
            found.add(path)
    return found
files = ours(sys.argv[2])
for other in sys.argv[3:]:
    files -= ours(other)
print(len(files))
for index, path in enumerate(sorted(files)):
    if wanted(index, path):
        print("^" + re.escape(path) + "$")
PY
}

# MinGW's C++ and C header folders, in the compiler's order, without GCC's
# own folders (intrinsics written for GCC's builtins): clang brings its own.
mingw_args() {
  local cxx own fixed dir
  cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
  [ -n "$cxx" ] || return 1
  own=$(realpath -m "$("$cxx" -print-file-name=include)")
  fixed=$(realpath -m "$("$cxx" -print-file-name=include-fixed)")
  echo "-extra-arg=--target=x86_64-w64-mingw32"
  # The compile commands are GCC's: warning options clang does not know.
  echo "-extra-arg=-Wno-unknown-warning-option"
  # The headers spell their long constants with a lower-case suffix in one
  # macro; it stands in every Windows constant our code names (cert-dcl16-c
  # would report each use, at no line of ours). Same type, upper case.
  echo "-extra-arg=-D__MSABI_LONG(x)=x##L"
  "$cxx" -E -x c++ - -v </dev/null 2>&1 | sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/p' | sed '1d;$d' |
    while read -r dir; do
      dir=$(realpath -m "$dir")
      [ "$dir" = "$own" ] || [ "$dir" = "$fixed" ] || echo "-extra-arg=-isystem$dir"
    done
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for p in "${passes[@]}"; do
  extra=()
  case "$p" in
    native) mapfile -t files < <(units "build/native/compile_commands.json") ;;
    *) mapfile -t files < <(units "build/$p/compile_commands.json" "build/native/compile_commands.json") ;;
  esac
  total=${files[0]:-0}
  files=("${files[@]:1}")
  if [ "$p" = win64 ]; then
    if ! mapfile -t extra < <(mingw_args) || [ ${#extra[@]} -eq 0 ]; then
      echo "clang-tidy: win64: the MinGW compiler is missing"
      status=1
      continue
    fi
    # Win32 hands pointers and handles over as integers (window long,
    # message results): see .clang-tidy.
    extra+=("-checks=-performance-no-int-to-ptr")
  fi
  if [ "$total" -eq 0 ]; then
    echo "clang-tidy: $p: no translation unit of ours in build/$p/compile_commands.json"
    status=1
    continue
  fi
  if [ ${#files[@]} -eq 0 ]; then
    echo "clang-tidy: $p: none of its $total translation units is changed or in this turn's share"
    continue
  fi
  echo "clang-tidy: $p: ${#files[@]} of $total translation units (changed, or in share $turn of $share)"
  start=$(date +%s)
  # run-clang-tidy prints each command line and colours clang-tidy's output:
  # both are dropped, as are the counts of findings in system headers.
  bounded $((300 + QX_LIMIT_TIDY * ${#files[@]})) "$runner" -clang-tidy-binary "$tidy" -p "build/$p" -j 2 -quiet -header-filter="^$root/($dirs)/" \
    "${extra[@]}" "${files[@]}" >"$log" 2>&1
  pass_status=$?
  sed -e 's/\x1b\[[0-9;]*m//g' "$log" | grep -v -E "^$tidy |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings"
  # run-clang-tidy prints one command line per unit it ran: a pattern that
  # matched no unit of the database would check nothing and pass.
  ran=$(grep -c "^$tidy " "$log")
  echo "clang-tidy: $p: $ran units in $(( $(date +%s) - start )) s"
  [ "$pass_status" -eq 0 ] || status=1
  if [ "$ran" -ne ${#files[@]} ]; then
    echo "clang-tidy: $p: ran on $ran units, not the ${#files[@]} chosen"
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: the findings above are errors (fix them, or see .clang-tidy for how checks are tuned)"
  exit 1
fi
echo "clang-tidy: clean"
