// The whole series analysis on series whose answer is known: a
// low-dimensional map, noise that must not pass for an attractor, and
// series whose curves have flat stretches that must never give D = 0.
// Short series keep this quick; the published systems at full length are
// checked by bench/published_systems.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report/analysis/series_analysis.h"
#include "tests/program_run.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// The analysis's verdict in words, with the command line's option names.
std::string verdictOf(const SeriesAnalysis& a) { return verdictText(a.judgement, OptionNames{"--theiler", "--surrogates "}); }

using testing::kUnderEmulator;
// Each analysis here takes minutes under the emulator; the native builds
// run them, and the cross-build comparison checks that the programs give
// the same report bytes on both targets.
constexpr const char* kSkipUnderEmulator = "an analysis with surrogates takes minutes under the emulator";

SeriesAnalysis analyse(const std::vector<float>& series, int t, int top, int surrogates) {
  SeriesOptions o;
  o.delay = t;
  o.dims = Dimensions::between(1, top);
  o.surrogates = surrogates;
  CurveCounter engine;
  return analyseSeries(series, o, engine);
}

TEST(ReportValidationSlow, TheHenonMapIsLowDimensional) {
  if (kUnderEmulator) GTEST_SKIP() << kSkipUnderEmulator;
  const SeriesAnalysis a = analyse(testing::henonX(4000), 1, 6, 19);
  ASSERT_TRUE(a.convergence.converged()) << verdictOf(a);
  EXPECT_NEAR(*a.convergence.value, 1.21, 0.05);
  EXPECT_LE(std::fabs(*a.convergence.value - 1.21), 3.0 * a.convergence.uncertainty + 1e-9);
  EXPECT_TRUE(a.lowDimensional) << verdictOf(a);
  // The surrogates fill far more of the embedding space.
  for (const std::optional<double>& s : a.surrogates->statistics) {
    ASSERT_TRUE(s.has_value());
    EXPECT_GT(*s, 2.0);
  }
  EXPECT_EQ(a.surrogates->rank, 1);
  EXPECT_EQ(a.conclusion, Conclusion::lowDimensional);
  EXPECT_EQ(verdictOf(a).rfind("low-dimensional: D = 1.", 0), 0u) << verdictOf(a);
}

TEST(ReportValidationSlow, NoiseIsNotLowDimensionalAndTheReasonIsGiven) {
  if (kUnderEmulator) GTEST_SKIP() << kSkipUnderEmulator;
  // White noise fills every embedding dimension at every scale: positive
  // evidence. AR(1) 0.99 has no common range, yet its curves are those of
  // its IAAFT surrogates, which imitate exactly such a process: positive
  // evidence too.
  struct Case {
    const char* name;
    std::vector<float> series;
    bool mustBeNotLow;
    const char* words;  ///< in the sentence
  };
  const Case cases[] = {
      {"AR(1) 0.99", testing::autoregressive(4000), true, "indistinguishable from linear stochastic surrogates"},
      {"uniform white noise", testing::whiteNoise(4000), true, "rise with NDIM at every scale"},
  };
  for (const Case& c : cases) {
    const SeriesAnalysis a = analyse(c.series, 1, 8, 19);
    EXPECT_FALSE(a.lowDimensional) << c.name << ": " << verdictOf(a);
    EXPECT_NE(a.conclusion, Conclusion::lowDimensional) << c.name << ": " << verdictOf(a);
    if (c.mustBeNotLow) {
      EXPECT_EQ(a.conclusion, Conclusion::notLowDimensional) << c.name << ": " << verdictOf(a);
      EXPECT_EQ(verdictOf(a).rfind("not low-dimensional: ", 0), 0u) << c.name << ": " << verdictOf(a);
    }
    EXPECT_NE(verdictOf(a).find(c.words), std::string::npos) << c.name << ": " << verdictOf(a);
    // Every surrogate has a value whenever the data's does.
    ASSERT_TRUE(a.surrogates.has_value()) << c.name;
    if (a.surrogates->data) {
      for (const std::optional<double>& s : a.surrogates->statistics) EXPECT_TRUE(s.has_value()) << c.name;
    }
    EXPECT_GT(verdictOf(a).size(), 60u) << c.name << ": " << verdictOf(a);
  }
}

TEST(ReportValidationSlow, TooFewSurrogatesAndADriftingSeriesNeverDecide) {
  if (kUnderEmulator) GTEST_SKIP() << kSkipUnderEmulator;
  // The Henon map with 5 surrogates: clear, but a test that cannot reach 5 %.
  const SeriesAnalysis small = analyse(testing::henonX(3000), 1, 6, 5);
  EXPECT_EQ(small.conclusion, Conclusion::undetermined) << verdictOf(small);
  EXPECT_NE(verdictOf(small).find("too small"), std::string::npos) << verdictOf(small);
  ASSERT_TRUE(small.surrogates->data.has_value());
  for (const std::optional<double>& s : small.surrogates->statistics) EXPECT_TRUE(s.has_value());

  const SeriesAnalysis walk = analyse(testing::randomWalk(3000), 1, 6, 19);
  EXPECT_EQ(walk.conclusion, Conclusion::undetermined) << verdictOf(walk);
  EXPECT_NE(verdictOf(walk).find("not stationary"), std::string::npos) << verdictOf(walk);
}

TEST(ReportValidationSlow, ANoisySineAmongItsSurrogatesIsNotCalledNoise) {
  if (kUnderEmulator) GTEST_SKIP() << kSkipUnderEmulator;
  // A sine with 1 % noise is itself a linear process: its IAAFT surrogates
  // stay as periodic and its curves lie among theirs. That is no evidence
  // against a low dimension, since the surrogates look one-dimensional too.
  const SeriesAnalysis a = analyse(testing::withNoise(testing::sine(4000, 100.0), 0.01), 25, 8, 19);
  EXPECT_NE(a.conclusion, Conclusion::notLowDimensional) << verdictOf(a);
  if (a.conclusion == Conclusion::lowDimensional) {
    EXPECT_NEAR(*a.convergence.value, 1.0, 0.1) << verdictOf(a);
  }
  EXPECT_NE(verdictOf(a).find("cannot tell"), std::string::npos) << verdictOf(a);
}

TEST(ReportValidationSlow, FlatStretchesNeverGiveAZeroDimension) {
  if (kUnderEmulator) GTEST_SKIP() << kSkipUnderEmulator;
  struct Case {
    const char* name;
    std::vector<float> series;
  };
  std::vector<Case> cases;
  {
    // The logistic map at the accumulation point of period doubling.
    std::vector<float> s;
    double x = 0.5;
    for (int i = 0; i < 3000 + 1000; ++i) {
      x = 3.5699456718695445 * x * (1.0 - x);
      if (i >= 1000) s.push_back(static_cast<float>(x));
    }
    cases.push_back({"logistic map at the accumulation point", s});
  }
  {
    std::vector<float> s = testing::autoregressive(3000, 0.9);
    for (float& v : s) v = std::round(v);
    cases.push_back({"AR(1) rounded to integers", s});
  }
  {
    std::vector<float> s;
    for (int i = 0; i < 3000; ++i) s.push_back(static_cast<float>(i % 7));
    cases.push_back({"a period of 7", s});
  }
  for (const Case& c : cases) {
    const SeriesAnalysis a = analyse(c.series, 1, 6, 0);
    for (const CurveAnalysis& curve : a.curves) {
      if (curve.estimate) {
        EXPECT_GE(std::fabs(curve.estimate->dimension), 0.05) << c.name << ", NDIM " << curve.ndim;
      } else {
        EXPECT_FALSE(curve.note.empty()) << c.name << ", NDIM " << curve.ndim;
      }
    }
  }
}

}  // namespace
}  // namespace corrsum::report
