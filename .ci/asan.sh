#!/usr/bin/env bash
# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (GCC's runtimes come with g++). Any finding stops the run.
#
# What this build adds is a check of every memory access and of undefined
# arithmetic on the paths the tests take: every test outside the "slow"
# label, which covers every component, each kernel on series of every
# length (the vector tails), the programs end to end and the report's
# analysis with surrogates. The slow sweeps (thousands of counts against
# the reference counter, the statistical validation of the analysis) go
# over those same paths at length; they run in the native GCC and Clang 19
# builds, where they take a tenth of the time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -LE slow
