/*
 * Measures, keeps and describes the choice of counting kernel. measureKernels times each candidate
 * through the given function over interleaved rounds, keeps each one's best speed and picks with
 * fastestOf. keepMeasuredChoice stores the first measured choice in one process-wide,
 * mutex-guarded slot. kernelChoiceForSetting falls back to that slot when the setting names no
 * supported kernel.
 */
#include "engine/kernel_choice.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

namespace corrsum {

InstructionSet fastestOf(std::span<const KernelTiming> timings) {
  InstructionSet best = InstructionSet::scalar;
  // Starting below any kept speed means the first timing is always taken, even at 0; the strict
  // comparison keeps the earlier timing on ties.
  double bestSpeed = -1.0;
  for (const KernelTiming& timing : timings) {
    if (timing.pairsPerSecond > bestSpeed) {
      best = timing.set;
      bestSpeed = timing.pairsPerSecond;
    }
  }
  return best;
}

KernelChoice measureKernels(std::span<const InstructionSet> candidates,
                            const std::function<double(InstructionSet)>& pairsPerSecond, int rounds) {
  KernelChoice choice;
  for (InstructionSet set : candidates) choice.timings.push_back({set, 0.0});
  for (int round = 0; round < rounds; ++round) {
    for (KernelTiming& timing : choice.timings) {
      const double speed = pairsPerSecond(timing.set);
      // NaN, infinite or negative speeds leave the timing at 0; rounds giving 3e8, 5e8, 4e8 keep
      // 5e8.
      if (std::isfinite(speed) && speed > timing.pairsPerSecond) timing.pairsPerSecond = speed;
    }
  }
  choice.set = fastestOf(choice.timings);
  return choice;
}

std::vector<InstructionSet> contendingInstructionSets() {
  if (isSupported(InstructionSet::avx512) && isSupported(InstructionSet::avx2))
    return {InstructionSet::avx512, InstructionSet::avx2};
  return {};
}

namespace {

// The process's measured choice: a measurement of the processor, not of a
// run, so the first one stands for every later counter.
struct MeasuredChoice {
  std::mutex mutex;
  std::optional<KernelChoice> choice;
};

MeasuredChoice& measuredChoice() {
  // A function-local static is initialised once, thread-safely, on first use.
  static MeasuredChoice measured;
  return measured;
}

}  // namespace

KernelChoice keepMeasuredChoice(const KernelChoice& measured) {
  MeasuredChoice& kept = measuredChoice();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  // Later measurements never replace the first; every caller gets the one that stands.
  if (!kept.choice) kept.choice = measured;
  return *kept.choice;
}

KernelChoice kernelChoiceForSetting(const char* setting) {
  if (setting != nullptr) {
    const std::optional<InstructionSet> named = instructionSetNamed(setting);
    // A recognised name the processor cannot run falls through to the measured choice.
    if (named && isSupported(*named)) return KernelChoice{*named, true, {}};
  }
  MeasuredChoice& kept = measuredChoice();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  if (kept.choice) return *kept.choice;
  // No timings and forced false tell the counter to measure on its first pass.
  return KernelChoice{bestInstructionSet(), false, {}};
}

std::string describeKernelChoice(const KernelChoice& choice) {
  std::string text = "kernel " + std::string(nameOf(choice.set));
  if (choice.forced) return text + ", set by " + kKernelVariable;
  // Forced choices carry no timings, so this test comes after the forced one.
  if (choice.timings.empty()) return text + ", the only contender on this processor";
  text += ", the fastest measured here (pairs per second:";
  for (std::size_t i = 0; i < choice.timings.size(); ++i) {
    char speed[32];
    // "%.1e" renders 2e8 as "2.0e+08", well within the 32-byte buffer.
    std::snprintf(speed, sizeof speed, "%.1e", choice.timings[i].pairsPerSecond);
    text += (i == 0 ? " " : ", ") + std::string(nameOf(choice.timings[i].set)) + " " + speed;
  }
  return text + ")";
}

}  // namespace corrsum
