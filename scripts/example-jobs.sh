# shellcheck shell=bash
# The conversions of the bundled examples, one "COMMAND SOURCE MODE OUTPUT"
# line each; sourced by examples.sh and compare-builds.sh.
example_jobs() {
  local t f name mode
  for t in examples/templates/*.ltx; do
    name=$(basename "$t" .ltx)
    mode=0
    case "$name" in *mode1*) mode=1 ;; esac
    echo "ltx2xb3 $t $mode $name.xb3"
    echo "ltx2qpk $t $mode $name.qpk"
  done
  for f in examples/templates/*.csv; do echo "csv2xb3 $f 0 $(basename "$f" .csv)-csv.xb3"; done
  for f in examples/templates/*.bmp; do echo "bmp2xb3 $f 0 $(basename "$f" .bmp)-bmp.xb3"; done
  for f in examples/messages/*.qms; do echo "qms2xb3 $f 0 $(basename "$f" .qms)-qms.xb3"; done
}
