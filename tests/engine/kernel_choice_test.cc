// The choice of kernel by measurement, with stand-in kernels of known speed
// in place of timings, and the process's own choice.
#include "engine/kernel_choice.h"

#include "engine/fast_pair_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace corrsum {
namespace {

using enum InstructionSet;

TEST(KernelChoice, TakesTheFastestTimingWithTiesToTheWiderKernel) {
  struct Case {
    std::vector<KernelTiming> timings;
    InstructionSet expected;
  };
  const Case cases[] = {
      // A processor whose widest kernel is its slowest.
      {{{avx512, 2e8}, {avx2, 1e9}, {sse2, 6e8}, {scalar, 1.6e8}}, avx2},
      {{{avx512, 1e9}, {avx2, 4e8}, {sse2, 2.7e8}, {scalar, 1.3e8}}, avx512},
      {{{neon, 3e8}, {scalar, 1e8}}, neon},
      {{{sse2, 5e8}, {scalar, 9e8}}, scalar},
      {{{avx2, 5e8}, {sse2, 5e8}, {scalar, 1e8}}, avx2},
      {{}, scalar},
  };
  for (const Case& c : cases) EXPECT_EQ(fastestOf(c.timings), c.expected) << nameOf(c.expected);
}

// A stand-in measurement: each kernel's speed per round, as a busy machine
// might give them.
struct StandIn {
  std::map<InstructionSet, std::vector<double>> speeds;
  std::map<InstructionSet, int> calls;
  double operator()(InstructionSet set) {
    const std::vector<double>& s = speeds.at(set);
    return s[static_cast<std::size_t>(calls[set]++) % s.size()];
  }
};

TEST(KernelChoice, MeasuresEveryCandidateInEveryRoundAndKeepsItsBest) {
  StandIn standIn;
  // The second round of AVX2 falls on a busy moment; its first and third
  // still show it to be the fastest. A failed timing (NaN, negative) counts
  // as no speed, never as the fastest.
  standIn.speeds = {{avx512, {2e8, 2.1e8, 1.9e8}},
                    {avx2, {1e9, 1e8, 9e8}},
                    {sse2, {6e8, 6e8, NAN}},
                    {scalar, {-1.0, 1.6e8, 1.5e8}}};
  const std::vector<InstructionSet> candidates = {avx512, avx2, sse2, scalar};
  const KernelChoice choice =
      measureKernels(candidates, [&](InstructionSet set) { return standIn(set); }, 3);
  EXPECT_EQ(choice.set, avx2);
  EXPECT_FALSE(choice.forced);
  ASSERT_EQ(choice.timings.size(), candidates.size());
  const double expected[] = {2.1e8, 1e9, 6e8, 1.6e8};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    EXPECT_EQ(choice.timings[i].set, candidates[i]);
    EXPECT_EQ(choice.timings[i].pairsPerSecond, expected[i]) << nameOf(candidates[i]);
    EXPECT_EQ(standIn.calls[candidates[i]], 3);
  }
  EXPECT_EQ(describeKernelChoice(choice),
            "kernel AVX2, the fastest measured here (pairs per second: AVX-512 2.1e+08, AVX2 1.0e+09, SSE2 6.0e+08, "
            "scalar 1.6e+08)");
}

// The first count of a process measures the contending kernels on chunks
// of its own pass and keeps the fastest for the process; the counts are
// those of any single kernel; a supported name forces its kernel.
TEST(KernelChoice, TheFirstCountMeasuresOnItsOwnChunksAndTheProcessKeepsTheChoice) {
  const char* saved = std::getenv(kKernelVariable);
  const std::string previous = saved != nullptr ? saved : "";
  unsetenv(kKernelVariable);
  const Series series = [] {
    Series s(4000);
    double x = 0.3;
    for (std::int32_t i = 1; i <= 4000; ++i) {
      x = 3.9 * x * (1.0 - x);
      s.values[static_cast<std::size_t>(i)] = static_cast<float>(x);
    }
    s.count = 4000;
    return s;
  }();
  auto jobsOf = [&] {
    std::vector<CountingJob> jobs(2);
    jobs[0].m = 2;
    jobs[1].m = 7;
    for (CountingJob& job : jobs) job.scale = prepareScale(extremesOf(std::span<const float>(series.values.data() + 1, 4000)), job.m, 0);
    return jobs;
  };
  // ctest runs each test in a process of its own, where nothing was
  // counted before; run together with others, an earlier count measured.
  const bool first = kernelChoiceForSetting(nullptr).timings.empty();
  FastPairCounter counter(2);
  if (first) {
    EXPECT_EQ(counter.instructionSet(), bestInstructionSet());
  }
  std::vector<CountingJob> measured = jobsOf();
  ASSERT_TRUE(counter.count(series, 1, measured));
  std::vector<CountingJob> single = jobsOf();
  FastPairCounter(2, InstructionSet::scalar).count(series, 1, single);
  for (std::size_t j = 0; j < single.size(); ++j) {
    EXPECT_EQ(measured[j].counts, single[j].counts) << "job " << j;
    EXPECT_EQ(measured[j].pairs, single[j].pairs);
  }

  const std::vector<InstructionSet> contenders = contendingInstructionSets();
  const KernelChoice choice = counter.kernelChoice();
  EXPECT_FALSE(choice.forced);
  ASSERT_EQ(choice.timings.size(), contenders.size());
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    EXPECT_EQ(choice.timings[i].set, contenders[i]);
    EXPECT_GT(choice.timings[i].pairsPerSecond, 0.0);
  }
  if (contenders.empty()) {
    EXPECT_EQ(choice.set, bestInstructionSet());
    EXPECT_EQ(describeKernelChoice(choice), "kernel " + std::string(nameOf(choice.set)) +
                                                ", the only contender on this processor");
  } else {
    EXPECT_EQ(choice.set, fastestOf(choice.timings));
  }
  // Kept for the process: later counters and settings that name nothing
  // take it at once.
  for (const char* setting : {"", "avx9", "SCALAR", static_cast<const char*>(nullptr)}) {
    const KernelChoice again = kernelChoiceForSetting(setting);
    EXPECT_EQ(again.set, choice.set);
    EXPECT_EQ(again.timings.size(), choice.timings.size());
  }
  EXPECT_EQ(FastPairCounter(1).instructionSet(), choice.set);
  for (InstructionSet set : kInstructionSetsByPreference) {
    const KernelChoice forced = kernelChoiceForSetting(std::string(settingOf(set)).c_str());
    if (isSupported(set)) {
      EXPECT_EQ(forced.set, set);
      EXPECT_TRUE(forced.forced);
      EXPECT_EQ(describeKernelChoice(forced), "kernel " + std::string(nameOf(set)) + ", set by CORRSUM_KERNEL");
    } else {
      EXPECT_EQ(forced.set, choice.set) << settingOf(set);
    }
  }
  if (saved != nullptr) setenv(kKernelVariable, previous.c_str(), 1);
}

}  // namespace
}  // namespace corrsum
