#!/usr/bin/env bash
# Cross build for aarch64 (g++-aarch64-linux-gnu, cmake/aarch64-linux-gnu.cmake)
# whose tests run under qemu-user. GoogleTest is built for the target from
# the sources that libgtest-dev ships in /usr/src/googletest, so no arm64
# packages are needed. Libraries of the target that only come as Debian
# packages (libfftw3-dev:arm64, say) are named in ARM64_PACKAGES: they are
# installed through multiarch (dpkg --add-architecture arm64).
#
# Under emulation every test runs except the slowest sweeps, which the
# native builds run: the kernels differ by architecture, not by those
# sweeps' lengths.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages cmake make g++-aarch64-linux-gnu qemu-user libgtest-dev

ARM64_PACKAGES=()
if [ ${#ARM64_PACKAGES[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
      dpkg --add-architecture arm64
    else
      echo "error: run 'dpkg --add-architecture arm64' first (for ${ARM64_PACKAGES[*]})" >&2
      exit 1
    fi
  fi
  require_packages "${ARM64_PACKAGES[@]}"
fi

toolchain="$PWD/cmake/aarch64-linux-gnu.cmake"
gtest="$PWD/build/aarch64-gtest"
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest/install"
  cmake --build "$gtest/build" -j2
  cmake --install "$gtest/build"
fi

cmake -S . -B build/aarch64 --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DCORRSUM_TESTS=ON \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest"
cmake --build build/aarch64 -j2
# Left out: the slowest sweeps (hundreds of series against the reference
# counter, the runs of 150000 values), and the one test that cannot work
# under qemu-user, which does not pass an address-space limit (RLIMIT_AS) on
# to the host: its record without end would grow until the host's memory
# runs out instead of failing at the limit.
ctest --test-dir build/aarch64 -j2 --output-on-failure --no-tests=error \
  -E 'OnePassOverTwelveDimensions|LargeSeries|ListReaderDeathTest.ARecordThatCannotBeHeldIsTooLong'
