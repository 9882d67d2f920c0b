#!/usr/bin/env bash
# The tests again under ThreadSanitizer (GCC's runtime comes with g++).
#
# What this build adds is a check of every access that threads share: the
# counter's threads and their progress and cancel flags, the console
# program's signal and event handling during a job, the report's progress
# display and the interrupt of a figure's write. Every test outside the
# "slow" label runs (the programs started by the end-to-end tests are
# built with ThreadSanitizer too), and of the slow sweeps those labelled
# "slow-threads" (tests/CMakeLists.txt): the splits of a pass over 1 to 5
# threads and the job ended while the main thread is stuck writing. The
# other sweeps add length, not threads; the native builds run them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan -LE slow
ctest --preset tsan -L threads
