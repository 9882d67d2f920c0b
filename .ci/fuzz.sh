#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a short while from the
# seed corpus in the tree. A finding fails the step and leaves the input
# that provoked it under build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${CORRSUM_FUZZ_SECONDS:-15}
packages=(clang-19 libclang-rt-19-dev)
if ! dpkg -s "${packages[@]}" > /dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${packages[@]}"
fi
cmake --workflow --preset fuzz
mkdir -p build/fuzz/findings
for target in record_source list_reader name_field number_token report_readers; do
  work=$(mktemp -d)
  # The seeds are read from the tree; new inputs go to a scratch directory.
  build/fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$target-" "$work" "tests/fuzz/corpus/$target"
  rm -rf "$work"
done
