#include "engine/kernel_choice.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "engine/fast_pair_counter.h"

namespace corrsum {

InstructionSet fastestOf(std::span<const KernelTiming> timings) {
  InstructionSet best = InstructionSet::scalar;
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
      if (std::isfinite(speed) && speed > timing.pairsPerSecond) timing.pairsPerSecond = speed;
    }
  }
  choice.set = fastestOf(choice.timings);
  return choice;
}

namespace {

// The sample: a fixed logistic-map series, as irregular as a measured one,
// so that the cell increments scatter as they do on real data.
constexpr std::int32_t kSampleLength = 500;

Series sampleSeries() {
  Series series(kSampleLength);
  double x = 0.3;
  for (std::int32_t i = 1; i <= kSampleLength; ++i) {
    x = 3.9 * x * (1.0 - x);
    series.values[static_cast<std::size_t>(i)] = static_cast<float>(x);
  }
  series.count = kSampleLength;
  return series;
}

}  // namespace

double samplePairsPerSecond(InstructionSet set) {
  static_assert(kSampleLength > 10);
  const Series series = sampleSeries();
  const SeriesExtremes extremes = extremesOf(std::span<const float>(series.values.data() + 1, kSampleLength));
  CountingJob jobs[2];
  jobs[0].m = 2;
  jobs[1].m = 5;
  for (CountingJob& job : jobs) job.scale = prepareScale(extremes, job.m, 0);
  FastPairCounter counter(1, set);
  const auto start = std::chrono::steady_clock::now();
  counter.count(series, 1, jobs);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double seconds = elapsed.count();
  return seconds > 0.0 ? static_cast<double>(jobs[0].pairs) / seconds : 0.0;
}

KernelChoice kernelChoiceForSetting(const char* setting) {
  if (setting != nullptr) {
    const std::optional<InstructionSet> named = instructionSetNamed(setting);
    if (named && isSupported(*named)) return KernelChoice{*named, true, {}};
  }
  // Three rounds: the first also brings the tables and the code into the
  // caches and lets a core leave its idle clock, the best of the other two
  // is the speed.
  static std::once_flag measured;
  static KernelChoice choice;
  std::call_once(measured, [] {
    const std::vector<InstructionSet> sets = supportedInstructionSets();
    choice = measureKernels(sets, samplePairsPerSecond, 3);
  });
  return choice;
}

std::string describeKernelChoice(const KernelChoice& choice) {
  std::string text = "kernel " + std::string(nameOf(choice.set));
  if (choice.forced || choice.timings.empty()) return text + ", set by " + kKernelVariable;
  text += ", the fastest measured here (pairs per second:";
  for (std::size_t i = 0; i < choice.timings.size(); ++i) {
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.1e", choice.timings[i].pairsPerSecond);
    text += (i == 0 ? " " : ", ") + std::string(nameOf(choice.timings[i].set)) + " " + speed;
  }
  return text + ")";
}

}  // namespace corrsum
