// The choice of kernel by measurement, with stand-in kernels of known speed
// in place of timings, and the process's own choice.
#include "engine/kernel_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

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

TEST(KernelChoice, ASupportedNameForcesItsKernelAndAnythingElseTakesTheMeasuredOne) {
  const KernelChoice measured = kernelChoiceForSetting(nullptr);
  EXPECT_FALSE(measured.forced);
  // Every kernel the processor runs was timed, and the choice is the
  // fastest of them.
  const std::vector<InstructionSet> supported = supportedInstructionSets();
  ASSERT_EQ(measured.timings.size(), supported.size());
  for (std::size_t i = 0; i < supported.size(); ++i) {
    EXPECT_EQ(measured.timings[i].set, supported[i]);
    EXPECT_GT(measured.timings[i].pairsPerSecond, 0.0) << nameOf(supported[i]);
  }
  EXPECT_EQ(measured.set, fastestOf(measured.timings));
  EXPECT_TRUE(std::find(supported.begin(), supported.end(), InstructionSet::scalar) != supported.end());

  // Measured once per process: every later call gives the same choice.
  for (const char* setting : {"", "avx9", "SCALAR", "scalar ", static_cast<const char*>(nullptr)}) {
    const KernelChoice again = kernelChoiceForSetting(setting);
    EXPECT_EQ(again.set, measured.set);
    ASSERT_EQ(again.timings.size(), measured.timings.size());
    for (std::size_t i = 0; i < again.timings.size(); ++i)
      EXPECT_EQ(again.timings[i].pairsPerSecond, measured.timings[i].pairsPerSecond);
  }
  for (InstructionSet set : kInstructionSetsByPreference) {
    const KernelChoice forced = kernelChoiceForSetting(std::string(settingOf(set)).c_str());
    if (isSupported(set)) {
      EXPECT_EQ(forced.set, set);
      EXPECT_TRUE(forced.forced);
      EXPECT_EQ(describeKernelChoice(forced), "kernel " + std::string(nameOf(set)) + ", set by CORRSUM_KERNEL");
    } else {
      EXPECT_EQ(forced.set, measured.set) << settingOf(set);
    }
  }
}

}  // namespace
}  // namespace corrsum
