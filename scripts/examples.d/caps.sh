#!/usr/bin/env bash
# Main job of the capabilities library: loads it the way the printer driver
# does, from the example driver folder with the stand-in driver core, asks
# every capability code and prints the media list as a table.
# Called by scripts/examples.sh with the build's bin folder and the output folder.
set -euo pipefail
bin=$1
out=$2
build=$(dirname "$bin")
echo "=== qxcaps: capabilities of the example model (driver folder $build/caps-example)"
QX_DRIVER_DIR=$build/caps-example "$bin/qxcaps-query"
echo
echo "=== qxcaps: the same media at 600 dpi along the feed"
QX_DRIVER_DIR=$build/caps-example "$bin/qxcaps-query" --y-dpi 600 | tail -n 13
echo
echo "=== qxcaps: the media list on a system whose ANSI code page is 932 (Japanese)"
printf '[Host]\nAnsiCodePage=932\n' > "$out/host-932.ini"
QX_HOST=$out/host-932.ini QX_DRIVER_DIR=$build/caps-example "$bin/qxcaps-query" | tail -n 6
echo
