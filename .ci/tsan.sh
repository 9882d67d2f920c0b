#!/usr/bin/env bash
# The tests again under ThreadSanitizer (GCC's runtime comes with g++). The
# two long numerical comparisons skip themselves in this build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset tsan
