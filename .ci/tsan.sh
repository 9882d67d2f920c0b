#!/usr/bin/env bash
# The tests again under ThreadSanitizer (GCC's runtime comes with g++),
# without the two long numerical comparisons that the preset leaves out.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset tsan
