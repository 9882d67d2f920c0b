#!/usr/bin/env bash
# Follows the README's test command, which .ci/run runs first exactly as a
# user types it. On a bare machine that run lacks the report's libraries
# (the build then leaves corrsum-report out) and man (the install test
# skips rendering the pages): install them and run the same workflow again
# in the same tree, so that every test runs. Configuring again with a new
# cache finds what was missing and keeps the objects already built, so
# only the report and the tests that link it compile.
# When nothing was missing, the first run already was that run. The figure
# tests render the report's SVG with both librsvg2-bin and imagemagick
# (whose SVG reader, MSVG, is in libmagickcore-6.q16-6-extra: without it
# convert hands SVG to a delegate and fails), and skip without them.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
needed=(cmake make g++ libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libfftw3-dev libcairo2-dev
        fonts-dejavu-core pkg-config man-db librsvg2-bin imagemagick libmagickcore-6.q16-6-extra)
if [ -z "$(missing_packages "${needed[@]}")" ] && [ -x build/test/report/corrsum-report ]; then
  echo "gcc: every package was there for the README's test command; its run stands"
  exit 0
fi
require_packages "${needed[@]}"
# A new cache, so that no package the first configure missed stays
# remembered as missing; the objects in the tree stay and are reused.
rm -f build/test/CMakeCache.txt
cmake --workflow --preset test
if [ ! -x build/test/report/corrsum-report ]; then
  echo "error: configuring again left corrsum-report out of build/test (see the configure output above)" >&2
  exit 1
fi
