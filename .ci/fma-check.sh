#!/usr/bin/env bash
# No fused multiply-add may appear in the programs: contracting a*b+c would
# move pairs into other bins and change the curve files. -ffp-contract=off
# covers the compiler's own contraction, not what vector code or a target
# attribute might bring in, so the machine code itself is read.
#
#   .ci/fma-check.sh BUILD_DIR...
#
# For each build, every function of corrsum and corrsum-report is
# disassembled (objdump, or aarch64-linux-gnu-objdump for an aarch64 build)
# and searched for the FMA instructions of its architecture; the counter's
# kernels are listed one by one, so a kernel that went missing shows too.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
[ $# -gt 0 ] || { echo "usage: $0 BUILD_DIR..." >&2; exit 2; }

status=0
for build in "$@"; do
  for program in "$build/corrsum" "$build/report/corrsum-report"; do
    [ -f "$program" ] || { echo "error: $program is missing" >&2; status=1; continue; }
    machine=$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')
    case "$machine" in
      *X86-64*)
        require_packages binutils
        objdump=objdump
        fma='^v?f(n)?m(add|sub)[0-9a-z]*[[:space:]]|^vfmaddsub|^vfmsubadd' ;;
      *AArch64*)
        require_packages binutils-aarch64-linux-gnu
        objdump=aarch64-linux-gnu-objdump
        fma='^f(n)?m(add|sub)[[:space:]]|^fml[as][[:space:]]|^fml[as]l2?[[:space:]]' ;;
      *) echo "error: $program: no FMA pattern for machine '$machine'" >&2; status=1; continue ;;
    esac
    listing=$(mktemp)
    "$objdump" -d --no-show-raw-insn -C "$program" > "$listing"
    # One line per instruction: "function<TAB>mnemonic operands".
    found=$(awk -F'\t' '/^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
                        NF >= 2 && $1 ~ /^ *[0-9a-f]+:$/ { print fn "\t" $2 " " $3 }' "$listing" |
            awk -F'\t' -v pattern="$fma" '$2 ~ pattern { print $1 ": " $2 }')
    echo "== $program ($machine)"
    # The kernels' entry points: the all-pairs count in both programs, the
    # close count's comparisons in the report's.
    entries=countChunks
    [ "$(basename "$program")" = corrsum-report ] && entries="countChunks closeRun"
    for entry in $entries; do
      for kernel in Avx512 Avx2 Sse2 Neon Scalar; do
        count=$(awk -v k="$entry$kernel(" 'index($0, k) && /^[0-9a-f]+ </ { on = 1; next } /^$/ { on = 0 } on' "$listing" | wc -l)
        [ "$count" -gt 0 ] && echo "   kernel $entry$kernel: $count instructions"
      done
    done
    if [ -n "$found" ]; then
      echo "$found" | head -20
      echo "error: fused multiply-adds in $program" >&2
      status=1
    else
      echo "   no fused multiply-add"
    fi
    rm -f "$listing"
  done
done
exit $status
