#!/usr/bin/env bash
# Main job of the capabilities library: loads it the way the printer driver
# does, from the example driver folder with the stand-in driver core, asks
# every capability code and prints the media list as a table.
# Called by scripts/examples.sh with the build's bin folder and the output folder.
set -euo pipefail
bin=$1
build=$(dirname "$bin")
echo "=== qxcaps: capabilities of the example model (driver folder $build/caps-example)"
QX_DRIVER_DIR=$build/caps-example "$bin/qxcaps-query"
echo
echo "=== qxcaps: the same media at 600 dpi along the feed"
QX_DRIVER_DIR=$build/caps-example "$bin/qxcaps-query" --y-dpi 600 | tail -n 12
echo
