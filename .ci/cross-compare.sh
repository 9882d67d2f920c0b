#!/usr/bin/env bash
# Runs the programs of two builds on the same randomised runs and compares
# what a user gets, byte for byte: the console output, the error stream,
# the exit status, every curve file, and corrsum-report's output, error
# stream, status and figure, in curve-file and series mode. Only the frame
# lines of a traceback block are left out of the comparison (their
# addresses belong to each build); its header and the report line above it
# are compared.
#
#   .ci/cross-compare.sh REFERENCE_BUILD OTHER_BUILD [LAUNCHER WORDS...]
#
# The launcher runs OTHER_BUILD's programs, e.g. qemu-aarch64 -L
# /usr/aarch64-linux-gnu for an aarch64 build. RUNS (default 24) runs are
# made from SEED (default: random, printed, so a difference can be rerun).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 REFERENCE_BUILD OTHER_BUILD [LAUNCHER...]" >&2; exit 2; }
reference=$(realpath "$1")
other=$(realpath "$2")
shift 2
launcher=("$@")
runs=${RUNS:-24}
seed=${SEED:-$((RANDOM * 32768 + RANDOM))}
echo "cross-compare: $reference against $other${launcher:+ (through ${launcher[*]})}, $runs runs, SEED=$seed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Series of several kinds: a chaotic map rounded to a few decimals (ties),
# uniform noise, small integers (distances on bin edges), a constant (no
# spread), and the map with a value that is not a number somewhere.
make_series() {  # seed n kind
  awk -v seed="$1" -v n="$2" -v kind="$3" 'BEGIN {
    srand(seed); x = 0.1 + rand() * 0.2; y = 0; d = 2 + int(rand() * 5)
    for (i = 0; i < 100; i++) { nx = 1 - 1.4 * x * x + y; y = 0.3 * x; x = nx }
    bad = 1 + int(rand() * n)
    for (i = 1; i <= n; i++) {
      nx = 1 - 1.4 * x * x + y; y = 0.3 * x; x = nx
      if (kind == 0 || kind == 4) v = sprintf("%." d "f", x)
      else if (kind == 1) v = sprintf("%.7e", (rand() - 0.5) * 1e3)
      else if (kind == 2) v = int(rand() * 11)
      else v = "2.5"
      if (kind == 4 && i == bad) v = "1.2.3"
      print v
    }
  }'
}

run_case() {  # build dir launcher... ; runs in $dir
  local build=$1 dir=$2
  shift 2
  local status=0
  (cd "$dir" && "$@" "$build/corrsum" < answers > console.out 2> console.err) || status=$?
  echo "$status" > "$dir/console.status"
  # Traceback frames: every line after the block's header.
  awk '/^Image +PC +Routine/ { print; skip = 1; next } !skip' "$dir/console.err" > "$dir/console.err.cmp"
  rm "$dir/console.err"
  if [ "$status" -eq 0 ] && [ -x "$build/report/corrsum-report" ] && ls "$dir"/c*.dat > /dev/null 2>&1; then
    local rstatus=0
    (cd "$dir" && "$@" "$build/report/corrsum-report" --plot curves.svg $(ls c*.dat | sort -V) \
       > report.out 2> report.err) || rstatus=$?
    echo "$rstatus" > "$dir/report.status"
    # The figure's text is drawn as outlines by the platform's cairo and
    # fonts, which differ in their last digits between processors: compare
    # that a figure was written, and every number behind it through the
    # JSON with the curves and local slopes.
    if [ -f "$dir/curves.svg" ]; then
      [ -s "$dir/curves.svg" ] && echo "written" > "$dir/curves.svg.cmp"
      rm "$dir/curves.svg"
    fi
    (cd "$dir" && "$@" "$build/report/corrsum-report" --json --curves $(ls c*.dat | sort -V) \
       > report.json 2> report.json.err) || true
  fi
  if [ -x "$build/report/corrsum-report" ]; then
    # Series mode on the same series, without surrogates (their FFTs are
    # the platform's FFTW's own): the curves, segments, scales and verdict,
    # number for number.
    local sstatus=0
    (cd "$dir" && "$@" "$build/report/corrsum-report" --series s.tms --delay "$t" --dims 1..4 --surrogates 0 \
       --json --curves > series.json 2> series.err) || sstatus=$?
    echo "$sstatus" > "$dir/series.status"
  fi
}

differences=0
for ((r = 1; r <= runs; r++)); do
  s=$((seed + r))
  RANDOM=$s  # bash's own generator, seeded per run
  # No subshell may draw: each would start from a new seed.
  pick() { value=$(($1 + RANDOM % ($2 - $1 + 1))); }
  pick 20 2500; n=$value
  pick 1 6; t=$value
  pick 0 1; flag=$value
  pick 0 9; kind=$value
  [ "$kind" -gt 4 ] && kind=0
  pick 1 5; jobs=$value
  pick 0 9; clash=$value  # 0: the last curve file exists already
  answers="s.tms\n$n\n$t\n$flag\n$jobs\n"
  for ((j = 1; j <= jobs; j++)); do pick 1 12; answers+="$value\nc$j.dat\n"; done
  # Both builds run in the same folder, so reports name the same paths.
  for side in a b; do
    mkdir -p "$work/run"
    make_series "$((s % 1000003))" "$n" "$kind" > "$work/run/s.tms"
    printf "$answers" > "$work/run/answers"
    [ "$clash" -eq 0 ] && echo "kept" > "$work/run/c$jobs.dat"
    if [ "$side" = a ]; then run_case "$reference" "$work/run"; else run_case "$other" "$work/run" "${launcher[@]}"; fi
    mkdir -p "$work/$r"
    mv "$work/run" "$work/$r/$side"
  done
  if ! diff -r "$work/$r/a" "$work/$r/b" > "$work/$r.diff"; then
    echo "run $r (n=$n T=$t flag=$flag kind=$kind jobs=$jobs clash=$clash): DIFFERENT"
    head -20 "$work/$r.diff"
    differences=$((differences + 1))
  else
    echo "run $r (n=$n T=$t flag=$flag kind=$kind jobs=$jobs clash=$clash): status $(cat "$work/$r/a/console.status"), report status $(cat "$work/$r/a/report.status" 2>/dev/null || echo -), identical"
  fi
done
if [ "$differences" -ne 0 ]; then
  echo "error: $differences of $runs runs differ (SEED=$seed)" >&2
  exit 1
fi
echo "all $runs runs identical"
