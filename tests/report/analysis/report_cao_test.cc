// Cao's method: E1 and E2 against a brute-force search on small series
// (ties and duplicates included), and the published embedding dimensions
// and the verdict on determinism on long ones.
#include "report/analysis/cao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// E(d) and E*(d) for d = 1 .. top from neighbours found by trying every
// vector, summed in index order as caoEmbedding sums them.
struct BruteForce {
  // One entry per dimension d = 1 .. top: e is the mean ratio of the distance in dimension d + 1
  // to the distance in d, and eStar is the mean absolute difference of the next values.
  std::vector<double> e, eStar;
  // Per dimension, the number of vectors for which no neighbour was found (count - used).
  std::vector<std::int64_t> skipped;
};

BruteForce bruteForce(const std::vector<float>& x, int delay, int top, int theiler) {
  BruteForce out;
  for (int d = 1; d <= top; ++d) {
    // Only vectors whose next value x[i + d delay] exists are counted. Example: 1500 values, delay
    // 2, d 3 give 1494 vectors, and the last one reads x[1499].
    const auto count = static_cast<std::int64_t>(x.size()) - static_cast<std::int64_t>(d) * delay;
    double growth = 0.0, next = 0.0;
    std::int64_t used = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t n = nearestNeighbourByScan(x, d, delay, count, i, theiler);
      // A negative index means that no vector outside the Theiler window qualified, so the vector
      // adds to neither sum.
      if (n < 0) continue;
      double dist = 0.0;
      for (int k = 0; k < d; ++k)
        dist = std::max(dist, std::fabs(static_cast<double>(x[static_cast<std::size_t>(i + k * delay)]) -
                                        static_cast<double>(x[static_cast<std::size_t>(n + k * delay)])));
      const double step = std::fabs(static_cast<double>(x[static_cast<std::size_t>(i + d * delay)]) -
                                    static_cast<double>(x[static_cast<std::size_t>(n + d * delay)]));
      // Under the maximum norm, adding the component step to a vector at distance dist gives
      // max(dist, step), so this is the ratio of the distance in dimension d + 1 to that in d.
      growth += std::max(dist, step) / dist;
      next += step;
      ++used;
    }
    out.e.push_back(growth / static_cast<double>(used));
    out.eStar.push_back(next / static_cast<double>(used));
    out.skipped.push_back(count - used);
  }
  return out;
}

// Rounds each value to the nearest multiple of step (0.634 becomes 0.6 for step 0.1), which yields
// many equal values and tied distances.
std::vector<float> quantized(std::vector<float> x, double step) {
  for (float& v : x) v = static_cast<float>(std::round(v / step) * step);
  return x;
}

TEST(ReportCao, TheTreeFindsExactlyTheNeighboursOfABruteForceSearch) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int delay, theiler;
  };
  // Every value repeated: duplicates at distance 0 in every dimension.
  std::vector<float> doubled;
  // The result has 800 values, each an exact copy of its neighbour.
  for (float v : testing::henonX(400)) doubled.insert(doubled.end(), {v, v});
  const Case cases[] = {
      {"Lorenz x", testing::lorenzX(1500), 2, 5},
      {"white noise", testing::whiteNoise(1500), 1, 0},
      // Many equal distances: ties go to the lowest index in both.
      {"Henon x to 0.1", quantized(testing::henonX(1500), 0.1), 1, 1},
      {"Henon x, each value twice", doubled, 1, 0},
  };
  for (const Case& c : cases) {
    CaoOptions options;
    options.delay = c.delay;
    options.maxDimension = 6;
    options.theiler = c.theiler;
    options.threads = 3;
    const CaoResult result = caoEmbedding(c.series, options);
    ASSERT_FALSE(result.refusal) << c.name << ": " << *result.refusal;
    // top is maxDimension + 1 because E1 up to maxDimension needs E one dimension further.
    const BruteForce expected = bruteForce(c.series, c.delay, 7, c.theiler);
    // Vectors of doubles compared with EXPECT_EQ must match bit for bit, so the brute force has to
    // add its terms in the same index order as caoEmbedding, even when caoEmbedding runs on 3
    // threads.
    EXPECT_EQ(result.e, expected.e) << c.name;
    EXPECT_EQ(result.eStar, expected.eStar) << c.name;
    EXPECT_EQ(result.skipped, expected.skipped) << c.name;
  }
}

TEST(ReportCao, TheResultDoesNotDependOnTheThreads) {
  CaoOptions options;
  options.maxDimension = 4;
  options.threads = 1;
  // Default options otherwise, so only the thread count differs between the two runs.
  const std::vector<float> series = testing::henonX(20000);
  const CaoResult one = caoEmbedding(series, options);
  options.threads = 4;
  const CaoResult four = caoEmbedding(series, options);
  EXPECT_EQ(one.e, four.e);
  EXPECT_EQ(one.eStar, four.eStar);
}

TEST(ReportCao, PublishedSystemsGetTheirEmbeddingDimension) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int delay;
    std::optional<int> dimension;
    bool stochastic;
  };
  const Case cases[] = {
      // The Henon states are the vectors (x(i), x(i + 1)): m = 2.
      {"Henon x", testing::henonX(20000), 1, 2, false},
      // Lorenz x every 0.01 time units at its mutual-information delay: m = 3.
      {"Lorenz x", testing::lorenzX(20000, 0.005, 2), 17, 3, false},
      // E1 of noise keeps rising in finite data; E2 stays at 1 and decides.
      {"white noise", testing::whiteNoise(20000), 1, std::nullopt, true},
  };
  for (const Case& c : cases) {
    CaoOptions options;
    options.delay = c.delay;
    options.maxDimension = 8;
    const CaoResult result = caoEmbedding(c.series, options);
    ASSERT_FALSE(result.refusal) << c.name << ": " << *result.refusal;
    EXPECT_EQ(result.dimension, c.dimension) << c.name << ": " << result.verdict;
    EXPECT_EQ(result.stochastic, c.stochastic) << c.name << ": " << result.verdict;
    // e has one more entry than e1 because E1(d) needs E(d + 1).
    ASSERT_EQ(result.e1.size(), 8u);
    ASSERT_EQ(result.e.size(), 9u);
    if (c.stochastic) {
      // A missing E2 becomes 0 and fails the check against 1.
      for (const auto& e2 : result.e2) EXPECT_NEAR(e2.value_or(0.0), 1.0, 0.05) << c.name;
    } else {
      // A close neighbour's next value is close: E2(1) far below 1.
      EXPECT_LT(result.e2.front().value_or(1.0), 0.7) << c.name;
      // Saturated from the suggested dimension on.
      for (std::size_t d = static_cast<std::size_t>(*c.dimension); d <= 8; ++d)
        EXPECT_GT(result.e1[d - 1].value_or(0.0), 0.85) << c.name << " d " << d;
    }
  }
}

TEST(ReportCao, QuantizedAndPeriodicSeriesGiveFiniteValuesOrNone) {
  std::vector<float> cycle;
  // The series repeats 0, 1, 2, 3 with period 4, so it has only four distinct values.
  for (int i = 0; i < 2000; ++i) cycle.push_back(static_cast<float>(i % 4));
  const std::vector<float> series[] = {quantized(testing::henonX(5000), 0.1), quantized(testing::lorenzX(5000), 1.0),
                                       cycle};
  for (const std::vector<float>& s : series) {
    CaoOptions options;
    options.maxDimension = 5;
    const CaoResult result = caoEmbedding(s, options);
    ASSERT_FALSE(result.refusal) << *result.refusal;
    for (double v : result.e) EXPECT_TRUE(std::isfinite(v));
    for (double v : result.eStar) EXPECT_TRUE(std::isfinite(v));
    // E1 and E2 are optional, and only the values that are present are checked.
    for (const auto& v : result.e1)
      if (v) {
        EXPECT_TRUE(std::isfinite(*v));
      }
    for (const auto& v : result.e2)
      if (v) {
        EXPECT_TRUE(std::isfinite(*v));
      }
    EXPECT_FALSE(result.verdict.empty());
  }
}

TEST(ReportCao, BadInputIsRefusedInWords) {
  struct Case {
    const char* name;
    std::vector<float> series;
    CaoOptions options;
    const char* refusal;
  };
  CaoOptions delayZero;
  delayZero.delay = 0;
  CaoOptions window;
  // The defaults visible in the messages are delay 1, largest dimension 10 and Theiler window 1.
  window.theiler = 20;
  CaoOptions negative;
  negative.theiler = -1;
  std::vector<float> withInfinity = testing::whiteNoise(100);
  // The refusal names this as value 10, because the message counts values from 1.
  withInfinity[9] = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"delay 0", testing::whiteNoise(100), delayZero, "the delay (0) and the largest dimension (10) must be at least 1"},
      {"too short for the window", testing::whiteNoise(60), window,
       "60 values leave too few delay vectors for dimension 11 with T = 1 and a Theiler window of 20 (at least 10 "
       "beyond twice the window)"},
      {"negative window", testing::whiteNoise(100), negative, "the Theiler window (-1) must not be negative"},
      {"an infinity", withInfinity, {}, "value 10 is not a finite number"},
      {"constant", std::vector<float>(100, 2.0f), {},
       "no delay vector of dimension 1 has a neighbour at a nonzero distance outside the Theiler window of 1"},
  };
  for (const Case& c : cases) {
    const CaoResult result = caoEmbedding(c.series, c.options);
    ASSERT_TRUE(result.refusal.has_value()) << c.name;
    EXPECT_EQ(*result.refusal, c.refusal) << c.name;
  }
}

}  // namespace
}  // namespace corrsum::report
