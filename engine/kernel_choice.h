// The choice of counting kernel: measured on this processor, as a planner
// would, or forced through the environment.
//
// The widest vector kernel is not always the fastest: on one processor
// AVX-512 counts 2.5 times as many pairs per second as AVX2, on another
// five times fewer. So, unless CORRSUM_KERNEL names one, a process times
// every kernel its processor runs on a short fixed sample (a few
// milliseconds in all) before its first count and keeps the fastest. Every
// kernel forms the same cells from the same operations, so the choice
// changes how long a count takes, never a count.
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

/// Pairs per second of the kernel of `set` (which the processor must run)
/// counting one fixed sample on the calling thread: 500 values, NDIM 2
/// and 5 in one pass, about 124000 pairs.
double samplePairsPerSecond(InstructionSet set);

/// The choice for a setting of kKernelVariable (nullptr when unset): a
/// supported kernel's name ("avx2") forces it; anything else ("", "avx9",
/// "neon" on x86-64, nullptr) takes the measured choice. The measurement
/// runs once per process, on the first call that needs it (safe from any
/// thread), and every later call returns the same choice: the kernels'
/// speeds belong to the processor, not to a run.
KernelChoice kernelChoiceForSetting(const char* setting);

/// One line for people: "kernel AVX2, the fastest measured here (pairs
/// per second: AVX-512 2.0e+08, AVX2 1.0e+09, scalar 1.6e+08)" or "kernel
/// AVX2, set by CORRSUM_KERNEL".
std::string describeKernelChoice(const KernelChoice& choice);

}  // namespace corrsum
