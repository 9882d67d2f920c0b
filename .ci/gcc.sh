#!/usr/bin/env bash
# The README's test command: GCC, every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages cmake make g++ libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libfftw3-dev pkg-config
cmake --workflow --preset test
