#!/usr/bin/env bash
# corrsum-report-mpi: installs Open MPI, builds with CORRSUM_MPI on in a
# tree of its own, and runs the MPI tests (mpirun --allow-run-as-root
# --oversubscribe on this one machine: 1, 2, 3 and 5 ranks against one
# process, byte for byte; bad input; a rank killed mid-run) and the install
# check that now holds the MPI program. Then the bundled example, launched
# as a user would with 3 ranks, against corrsum-report's JSON, and a file of
# three channels (Henon, noise, a constant column that fails) over 1, 2, 3
# and 5 ranks: whole channels per rank, and with 5 ranks the channels one
# after another with shared passes; the same stdout, stderr, exit status
# and figures as corrsum-report.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages cmake make g++ libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libfftw3-dev \
  libcairo2-dev fonts-dejavu-core pkg-config libopenmpi-dev openmpi-bin
build=build/mpi
# The tree is configured as build/test is (with the Python module's flags),
# so under .ci/run's compiler cache the libraries come from the cache and
# only the MPI program and the tests compile. The install check installs
# the Python module too when the tree has it, so it is built as well.
cmake --preset test -B "$build" -DCORRSUM_MPI=ON
targets=(corrsum_tests corrsum-report corrsum-report-mpi corrsum_refuse_large_new)
[ -f "$build/python/corrsum/__init__.py" ] && targets+=(_corrsum)
cmake --build "$build" -j2 --target "${targets[@]}"
ctest --test-dir "$build" -R '^(ReportClusterSlow\.|install$)' --output-on-failure --no-tests=error

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--series examples/henon.tms --delay 1 --dims 1..6 --surrogates 4 --json)
"$build/report/corrsum-report" "${args[@]}" > "$work/single.json"
mpirun --allow-run-as-root --oversubscribe -np 3 "$build/report/cluster/corrsum-report-mpi" "${args[@]}" \
  > "$work/three.json"
cmp "$work/single.json" "$work/three.json"
echo "mpi: 3 ranks give corrsum-report's JSON for examples/henon.tms"

# Three channels: x of the Henon map, uniform noise and a constant column,
# which fails its checks (exit status 3). -q keeps mpirun's own note of a
# non-zero status out of stderr, so that stderr is the program's alone.
awk 'BEGIN { srand(11); x = 0.1; y = 0; print "henon,noise,flat"
             for (i = 0; i < 1000; i++) { t = 1 - 1.4 * x * x + y; y = 0.3 * x; x = t
                                          printf "%.9g,%.9g,2.5\n", x, rand() } }' > "$work/channels.csv"
report=$PWD/$build/report/corrsum-report
report_mpi=$PWD/$build/report/cluster/corrsum-report-mpi
# Each run puts Henon, whose summary has every number, on a rank other
# than 0 for some number of ranks, so that its report crosses the wire.
channel_runs=(
  "--column all --json"
  "--column flat,henon,noise --plot figures/"
  "--column noise,henon --json --curves"
  "--column 2,1,3"
)
for extra in "${channel_runs[@]}"; do
  read -ra more <<< "$extra"
  args=(--series channels.csv --delay 1 --dims 1..4 --surrogates 2 --seed 3 "${more[@]}")
  rm -rf "$work/figures"
  status=0
  (cd "$work" && "$report" "${args[@]}" > single.out 2> single.err) || status=$?
  [ -d "$work/figures" ] && mv "$work/figures" "$work/single-figures"
  for ranks in 1 2 3 5; do
    shared=0
    (cd "$work" && mpirun -q --allow-run-as-root --oversubscribe -np "$ranks" \
      "$report_mpi" "${args[@]}" > shared.out 2> shared.err) || shared=$?
    if [ "$shared" != "$status" ]; then
      echo "mpi: $extra over $ranks ranks: status $shared, one process $status" >&2
      cat "$work/shared.err" >&2
      exit 1
    fi
    cmp "$work/single.out" "$work/shared.out"
    cmp "$work/single.err" "$work/shared.err"
    if [ -d "$work/single-figures" ]; then
      diff -r "$work/single-figures" "$work/figures"
      rm -rf "$work/figures"
    fi
  done
  rm -rf "$work/single-figures"
  echo "mpi: $extra: 1, 2, 3 and 5 ranks give corrsum-report's output (status $status)"
done

# A rank that runs out of memory: the last rank preloads a library under
# which every C++ allocation of 64 KiB or more fails. With 3 ranks it fails
# in the middle of its channel (Henon) while the others finish theirs; with
# 5 it fails inside a shared pass. Either way the run ends within a minute
# with status 1, nothing on stdout and one line naming the rank: never a
# core dump or a hang.
refuse=$PWD/$build/tests/libcorrsum_refuse_large_new.so
args=(--series channels.csv --column noise,flat,henon --delay 1 --dims 1..4 --surrogates 2 --json)
for ranks in 3 5; do
  last=$((ranks - 1))
  shared=0
  (cd "$work" && timeout 60 mpirun -q --allow-run-as-root --oversubscribe -np "$last" "$report_mpi" "${args[@]}" : \
    -np 1 env LD_PRELOAD="$refuse" CORRSUM_REFUSE_NEW_ABOVE=65536 "$report_mpi" "${args[@]}" \
    > shared.out 2> shared.err) || shared=$?
  if [ "$shared" != 1 ] || [ -s "$work/shared.out" ] || [ "$(wc -l < "$work/shared.err")" != 1 ] ||
     ! grep -q "^corrsum-report-mpi: rank $last of $ranks: .*out of memory" "$work/shared.err"; then
    echo "mpi: rank $last of $ranks out of memory: status $shared" >&2
    cat "$work/shared.err" >&2
    exit 1
  fi
  echo "mpi: rank $last of $ranks out of memory: $(cat "$work/shared.err")"
done
