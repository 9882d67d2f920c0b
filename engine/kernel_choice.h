// The choice of counting kernel: measured on this processor, as a planner
// would, or forced through the environment.
//
// The widest vector kernel is not always the fastest: on one processor
// AVX-512 counts 2.5 times as many pairs per second as AVX2, on another
// five times fewer. So, unless CORRSUM_KERNEL names one, the first count of
// a process has the contending kernels count a few of its chunks each in
// turn, timed, and counts the rest with the fastest, which the process
// keeps. Every kernel forms the same cells from the same operations, so the
// choice changes how long a count takes, never a count.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/kernel_dispatch.h"

namespace corrsum {

/// One kernel's measured speed.
struct KernelTiming {
  InstructionSet set = InstructionSet::scalar;
  double pairsPerSecond = 0.0;
};

/// The kernel a counter runs with and why: forced by kKernelVariable (or
/// by the caller), or the fastest of `timings`, one per supported kernel
/// in the order of kInstructionSetsByPreference.
struct KernelChoice {
  InstructionSet set = InstructionSet::scalar;
  bool forced = false;
  std::vector<KernelTiming> timings;
};

/// The set of the fastest timing; between equal speeds the earlier one
/// (the wider kernel), and scalar when there are none. {AVX-512 2e8,
/// AVX2 1e9, SSE2 6e8} gives AVX2.
InstructionSet fastestOf(std::span<const KernelTiming> timings);

/// Times every candidate with `pairsPerSecond` in `rounds` interleaved
/// rounds (a round times each candidate once, in turn, so that a busy
/// moment of the machine falls on all of them alike), keeps each one's
/// best speed, and chooses fastestOf them. `pairsPerSecond` is the
/// measurement; tests hand in stand-ins of known speed. A speed that is
/// not a positive finite number counts as 0.
KernelChoice measureKernels(std::span<const InstructionSet> candidates,
                            const std::function<double(InstructionSet)>& pairsPerSecond, int rounds);

/// The kernels worth timing on this processor, widest first: AVX-512 and
/// AVX2 where it has both, else none. SSE2 and scalar are never faster
/// than AVX2 on a processor that has it (the same operations in narrower
/// vectors), nor scalar than NEON, so where only one of the contenders
/// runs it is the choice without a measurement.
std::vector<InstructionSet> contendingInstructionSets();

/// The choice for a setting of kKernelVariable (nullptr when unset): a
/// supported kernel's name ("avx2") forces it; anything else ("", "avx9",
/// "neon" on x86-64, nullptr) takes the choice this process measured, or,
/// before any was measured, bestInstructionSet() with no timings, which a
/// counter then measures on the first pass it counts (see
/// FastPairCounter): the kernels time chunks of that pass, real work that
/// would be counted anyway, so choosing costs nothing.
KernelChoice kernelChoiceForSetting(const char* setting);

/// Keeps a choice measured with timings as this process's (the first one
/// kept stands; safe from any thread) and returns the one that stands.
KernelChoice keepMeasuredChoice(const KernelChoice& measured);

/// One line for people: "kernel AVX2, the fastest measured here (pairs
/// per second: AVX-512 2.0e+08, AVX2 1.0e+09, scalar 1.6e+08)" or "kernel
/// AVX2, set by CORRSUM_KERNEL".
std::string describeKernelChoice(const KernelChoice& choice);

}  // namespace corrsum
