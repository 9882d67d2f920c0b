#!/usr/bin/env bash
# Builds corrsum and runs it on the bundled Henon series for embedding
# dimensions 1 to 6, answering the dialogue from examples/demo.answers.
# Each run writes its six curve files into a fresh folder under demo-out/,
# since corrsum never overwrites a file; the report then reads them, and
# last analyses the series itself, surrogates and all.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build prints only its errors; say what the wait is for.
if [ -x build/release/corrsum ]; then
  echo "== bringing the build up to date (build/release) =="
else
  echo "== building corrsum into build/release (the first build takes a minute or two) =="
fi
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
mkdir -p demo-out
run=$(mktemp -d demo-out/run-XXXXXX)
echo "== dialogue (answers from examples/demo.answers) =="
(cd "$run" && ../../build/release/corrsum < ../../examples/demo.answers)
echo
echo "== curve files in $run =="
ls -l "$run"
if [ -x build/release/report/corrsum-report ]; then
  echo
  echo "== what the curves show =="
  build/release/report/corrsum-report --points 5000 --delay 1 --plot "$run/curves.svg" "$run"/c[1-6].dat
  echo "figure: $run/curves.svg"
  echo
  echo "== the series analysed end to end: error bars from segments, 19 IAAFT surrogates =="
  build/release/report/corrsum-report --series examples/henon.tms --delay 1 --dims 1..6 \
    --plot "$run/series.svg"
  echo "figure: $run/series.svg"
fi
