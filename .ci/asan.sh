#!/usr/bin/env bash
# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (GCC's runtimes come with g++). Any finding stops the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --workflow --preset asan
