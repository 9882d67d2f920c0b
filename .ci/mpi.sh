#!/usr/bin/env bash
# corrsum-report-mpi: installs Open MPI, builds with CORRSUM_MPI on in a
# tree of its own, and runs the MPI tests (mpirun --allow-run-as-root
# --oversubscribe on this one machine: 1, 2, 3 and 5 ranks against one
# process, byte for byte; bad input; a rank killed mid-run) and the install
# check that now holds the MPI program. Then the bundled example, launched
# as a user would with 3 ranks, against corrsum-report's JSON.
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
targets=(corrsum_tests corrsum-report corrsum-report-mpi)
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
