#!/usr/bin/env bash
# Builds corrsum and runs it on the bundled Henon series for embedding
# dimensions 1 to 6, answering the dialogue from examples/demo.answers.
# Each run writes its six curve files into a fresh folder under demo-out/,
# since corrsum never overwrites a file; the report then reads them, and
# last analyses the series itself, surrogates and all.
#
# The report needs a few Debian libraries. Where they are missing the demo
# never hides it: it names them and the command that installs them, and,
# run as root on a machine with apt-get, installs them itself after saying
# so. As another user it runs the console part and ends with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build prints only its errors; say what the wait is for.
if [ -x build/release/corrsum ]; then
  echo "== bringing the build up to date (build/release) =="
else
  echo "== building corrsum into build/release (the first build takes a minute or two) =="
fi
configure_log=$(mktemp)
trap 'rm -f "$configure_log"' EXIT
configure() {
  if ! cmake --preset release >"$configure_log" 2>&1; then
    cat "$configure_log" >&2
    exit 1
  fi
}
configure
# CMake's own line: "corrsum-report left out: ... apt-get install PACKAGES".
note=$(grep -o 'corrsum-report left out:.*' "$configure_log" || true)
if [ -n "$note" ]; then
  echo "$note"
  install_line=${note#*install them with: }
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "== running as root: installing the report's packages ($install_line) =="
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq </dev/null
    # shellcheck disable=SC2086  # the line is a list of package names
    apt-get install -y -qq --no-install-recommends ${install_line#apt-get install } </dev/null
    configure
    note=$(grep -o 'corrsum-report left out:.*' "$configure_log" || true)
    [ -z "$note" ] || { echo "$note" >&2; exit 1; }
  else
    echo "== the report (dimension, error bar, surrogate test, figure) is left out;"
    echo "   as root, run: $install_line"
    echo "   then run this demo again =="
  fi
fi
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
else
  echo
  echo "== corrsum-report was not built: see the line above for the packages it needs =="
fi
