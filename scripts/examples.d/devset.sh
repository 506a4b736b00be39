#!/usr/bin/env bash
# Main job of the settings tool: starts the printer simulator and runs
# qxdevset-cli against it: read, apply, verify; then the files.
# Called by scripts/examples.sh with the build's bin folder and the output folder.
set -euo pipefail
bin=$1 out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

# The tool's folder: the example settings file and the English resources.
mkdir -p "$work/tool/res"
cp "$root/examples/devset/qxdevset.ini" "$work/tool/"
cp "$bin/res/qxdevset_ENU.lng" "$work/tool/res/"
sed "s|unix:/tmp/qxprinter.sock|unix:$work/printer.sock|" "$root/examples/host.ini" > "$work/host.ini"
export QX_HOST=$work/host.ini

"$bin/qxprinter-sim" --unix "$work/printer.sock" --series 52 --model 96 --record "$out/devset-wire.bin" \
  --endpoint-file "$work/endpoint" >/dev/null 2>&1 &
sim=$!
for _ in $(seq 50); do [ -s "$work/endpoint" ] && break; sleep 0.1; done

cli() { echo "\$ qxdevset-cli $*"; "$bin/qxdevset-cli" --dir "$work/tool" "$@"; echo; }
echo "=== qxdevset-cli against the printer simulator ($(cat "$work/endpoint"))"
cli list
cli -p "QX-7100 Warehouse" get
cli -p "QX-7100 Warehouse" apply --auto-off "2 hours" --position -1
cli -p "QX-7100 Warehouse" get
cli -p "QX-7100 Warehouse" save-command "$out/qx7100ut.bin"
cli -p "QX-7100 Warehouse" export "$out/qx7100ut.dat"
echo "Command file $out/qx7100ut.bin: $(od -An -tx1 -v "$out/qx7100ut.bin" | tr -s ' \n' ' ')"
echo "Bytes the simulator received: $out/devset-wire.bin ($(stat -c %s "$out/devset-wire.bin") bytes)"
