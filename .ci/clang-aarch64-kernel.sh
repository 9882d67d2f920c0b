#!/usr/bin/env bash
# The counter's kernels compiled by Clang for aarch64 (against the GCC
# cross compiler's libraries): they must build without a warning and hold
# no fused multiply-add. The whole cross build and its tests use GCC
# (.ci/aarch64.sh); this covers the other compiler on that architecture.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
require_packages clang clang-19 g++-aarch64-linux-gnu binutils-aarch64-linux-gnu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for compiler in clang++ clang++-19; do
  : > "$out/kernel.s"
  for unit in neon scalar; do
    "$compiler" --target=aarch64-linux-gnu -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -ffp-contract=off -I. \
      -c "engine/kernels/$unit.cc" -o "$out/$unit.o"
    aarch64-linux-gnu-objdump -d --no-show-raw-insn -C "$out/$unit.o" >> "$out/kernel.s"
  done
  kernels=$(grep -cE '^[0-9a-f]+ <.*countChunks(Neon|Scalar)\(' "$out/kernel.s" || true)
  fmas=$(awk -F'\t' '$2 ~ /^f(n)?m(add|sub)$|^fml[as]l?2?$/' "$out/kernel.s" | wc -l)
  echo "$compiler, aarch64: $kernels kernels (NEON, scalar), $fmas fused multiply-adds"
  [ "$kernels" -eq 2 ] && [ "$fmas" -eq 0 ] || status=1
done
exit $status
