#!/usr/bin/env bash
# The same tests built with Clang: Debian's clang (14 on bookworm), or the
# compiler named by CLANGXX (e.g. CLANGXX=clang++-19). Build directory:
# build/<compiler>. Arguments go to ctest: .ci/run builds with both
# compilers under -Werror (each warns about other things) but runs the
# slow sweeps with Clang 19 only (-LE slow for Clang 14): they check the
# same code against the reference counter that the fast tests do, longer.
#
#   CLANGXX=clang++ .ci/clang.sh [CTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
compiler="${CLANGXX:-clang++}"
case "$compiler" in
  clang++) require_packages cmake make clang libgtest-dev libcli11-dev nlohmann-json3-dev libfftw3-dev libcairo2-dev pkg-config ;;
  clang++-*) require_packages cmake make "clang-${compiler#clang++-}" libgtest-dev libcli11-dev nlohmann-json3-dev libfftw3-dev libcairo2-dev pkg-config ;;
  *) require_packages cmake make libgtest-dev libcli11-dev nlohmann-json3-dev libfftw3-dev libcairo2-dev pkg-config ;;
esac
build="build/${compiler}"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release -DCORRSUM_TESTS=ON -DCORRSUM_WERROR=ON
cmake --build "$build" -j2
ctest --test-dir "$build" -j2 --output-on-failure --no-tests=error "$@"
