#!/usr/bin/env bash
# Cross build for aarch64 (g++-aarch64-linux-gnu, cmake/aarch64-linux-gnu.cmake)
# whose tests run under qemu-user. GoogleTest is built for the target from
# the sources that libgtest-dev ships in /usr/src/googletest; FFTW3 comes
# from Debian's arm64 packages (below); the header-only libraries (CLI11,
# nlohmann-json) are the host's.
#
# Under emulation every test runs except the slow sweeps (see below), which
# the native builds run: the kernels differ by architecture, not by those
# sweeps' lengths.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages cmake make g++-aarch64-linux-gnu qemu-user libgtest-dev libcli11-dev nlohmann-json3-dev pkg-config

# FFTW3 for the target (corrsum-report) comes from Debian's arm64 packages,
# unpacked into a folder of the build rather than installed: installing
# them through multiarch would bring libc6:arm64 into /lib/aarch64-linux-gnu,
# and under `qemu-aarch64 -L /usr/aarch64-linux-gnu` the cross root's
# dynamic loader would then load that other build of libc through the
# host's ld.so.cache (a forked child then spins forever).
ARM64_DEBS=(libfftw3-dev:arm64 libfftw3-double3:arm64)
fftw="$PWD/build/aarch64-fftw"
if [ ! -f "$fftw/usr/lib/aarch64-linux-gnu/pkgconfig/fftw3.pc" ] || [ ! -f "$fftw/usr/lib/aarch64-linux-gnu/pkgconfig/cairo.pc" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
      dpkg --add-architecture arm64
      apt-get update -qq
    else
      echo "error: the aarch64 build needs Debian's arm64 package lists (for ${ARM64_DEBS[*]}):" >&2
      echo "       run 'dpkg --add-architecture arm64 && apt-get update' as root first" >&2
      exit 1
    fi
  fi
  # cairo (the report's figures) comes with the -dev packages that its
  # pkg-config file requires, taken from apt's dependency lists: every
  # arm64 and architecture-independent package libcairo2-dev:arm64 pulls
  # in, except the C and C++ runtimes, which the cross root has.
  mapfile -t cairo_debs < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
      --no-breaks --no-replaces --no-enhances libcairo2-dev:arm64 2>/dev/null |
    grep -E '^[a-z0-9]' | grep -vE '^(libc6|libc6-dev|libc-dev-bin|libgcc-s1|libstdc\+\+6|linux-libc-dev|libcrypt1|libcrypt-dev|libnsl|gcc-|debconf|dpkg|perl)' |
    grep -vE ':(amd64|i386)$' | sort -u)
  ARM64_DEBS+=("${cairo_debs[@]}")
  debs=$(mktemp -d) && chmod 755 "$debs"   # apt's download user writes into it
  if ! (cd "$debs" && apt-get download "${ARM64_DEBS[@]}"); then
    if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
      apt-get update -qq
      (cd "$debs" && apt-get download "${ARM64_DEBS[@]}")
    else
      echo "error: could not download ${ARM64_DEBS[*]} (run 'apt-get update' as root first)" >&2
      exit 1
    fi
  fi
  rm -rf "$fftw" && mkdir -p "$fftw"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$fftw"; done
  rm -rf "$debs"
fi
# Packages of the base system (zlib, expat, bzip2) keep their libraries in
# /lib: gather them beside the others, where the linker and the programs'
# RPATH look for the libraries that cairo's libraries need in turn.
if [ -d "$fftw/lib/aarch64-linux-gnu" ]; then
  cp -a "$fftw/lib/aarch64-linux-gnu/." "$fftw/usr/lib/aarch64-linux-gnu/"
fi
# The toolchain file's pkg-config reads these instead of the multiarch
# folders; the library's folder lands in the programs' build RPATH.
export PKG_CONFIG_LIBDIR="$fftw/usr/lib/aarch64-linux-gnu/pkgconfig:$fftw/usr/share/pkgconfig"
export PKG_CONFIG_SYSROOT_DIR="$fftw"

toolchain="$PWD/cmake/aarch64-linux-gnu.cmake"
gtest="$PWD/build/aarch64-gtest"
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$gtest/build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest/install"
  cmake --build "$gtest/build" -j2
  cmake --install "$gtest/build"
fi

# The install test runs the installed programs too: their RPATH keeps the
# unpacked FFTW's folder. An RPATH rather than a RUNPATH (old dtags), so
# that the loader also finds there what cairo's own libraries need.
cmake -S . -B build/aarch64 --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DCORRSUM_TESTS=ON -DCORRSUM_WERROR=ON \
  -DCMAKE_INSTALL_RPATH="$fftw/usr/lib/aarch64-linux-gnu" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,--disable-new-dtags" \
  -DGTest_DIR="$gtest/install/lib/cmake/GTest"
cmake --build build/aarch64 -j2
if [ ! -x build/aarch64/report/corrsum-report ]; then
  echo "error: the aarch64 build left out corrsum-report (see the configure output above)" >&2
  exit 1
fi
# What this build adds is the other architecture: its kernels (NEON),
# its compiler's code for the engine, the text layer and the analysis, and
# its C library under the programs. Every test outside the "slow" label
# runs under the emulator: each kernel against the reference counter on
# series of every length, every component's unit tests and the programs end
# to end. The slow sweeps go over the same kernels at length, where the
# emulator takes ten times as long; .ci/cross-compare.sh then runs this
# build's programs against the GCC ones on randomised runs, byte for byte.
# The one test that cannot work under qemu-user, which does not pass an
# address-space limit (RLIMIT_AS) on to the host, skips itself under the
# emulator (tests/program_run.h).
ctest --test-dir build/aarch64 -j2 --output-on-failure --no-tests=error -LE slow
