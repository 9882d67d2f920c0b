// IAAFT surrogates: the data's values exactly, its spectrum closely, and
// the same surrogates for the same seed.
#include "report/analysis/surrogates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// The summed squared difference of two periodograms relative to the
// data's total power, leaving out the mean (k = 0).
double spectralMismatch(const std::vector<double>& a, const std::vector<double>& b) {
  double diff = 0.0, total = 0.0;
  for (std::size_t k = 1; k < a.size(); ++k) {
    diff += std::fabs(std::sqrt(a[k]) - std::sqrt(b[k]));
    total += std::sqrt(a[k]);
  }
  return diff / total;
}

TEST(ReportSurrogates, KeepTheValuesExactlyAndTheSpectrumClosely) {
  struct Case {
    const char* name;
    std::vector<float> series;
  };
  const Case cases[] = {
      {"Henon", testing::henonX(2048)},
      {"AR(1), odd length", testing::autoregressive(1999)},
      {"Lorenz", testing::lorenzX(1500)},
  };
  for (const Case& c : cases) {
    IaaftGenerator iaaft(c.series);
    std::mt19937_64 generator(7);
    const std::vector<float> s = iaaft.next(generator);
    std::vector<float> sortedData = c.series, sortedSurrogate = s;
    std::sort(sortedData.begin(), sortedData.end());
    std::sort(sortedSurrogate.begin(), sortedSurrogate.end());
    EXPECT_EQ(sortedSurrogate, sortedData) << c.name;
    EXPECT_NE(s, c.series) << c.name;
    // A random shuffle keeps the values but loses the spectrum: the
    // surrogate must match it far better than that.
    std::vector<float> shuffled = c.series;
    std::shuffle(shuffled.begin(), shuffled.end(), generator);
    const std::vector<double> data = periodogram(c.series);
    const double surrogateMismatch = spectralMismatch(data, periodogram(s));
    EXPECT_LT(surrogateMismatch, 0.1) << c.name;
    EXPECT_LT(surrogateMismatch, 0.25 * spectralMismatch(data, periodogram(shuffled))) << c.name;
  }
}

TEST(ReportSurrogates, TheSeedDecides) {
  const std::vector<float> series = testing::autoregressive(1000);
  const auto draw = [&](std::uint64_t seed) {
    IaaftGenerator iaaft(series);
    std::mt19937_64 generator(seed);
    std::vector<std::vector<float>> out;
    for (int i = 0; i < 3; ++i) out.push_back(iaaft.next(generator));
    return out;
  };
  const auto first = draw(42);
  EXPECT_EQ(first, draw(42));
  EXPECT_NE(first, draw(43));
  EXPECT_NE(first[0], first[1]);
}

TEST(ReportSurrogates, UniformDrawsStayInRangeAndCoverIt) {
  std::mt19937_64 generator(1);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) ++seen[uniformBelow(generator, 7)];
  for (int count : seen) EXPECT_NEAR(count, 1000, 150);
  EXPECT_EQ(uniformBelow(generator, 1), 0u);
}

TEST(ReportSurrogates, TinySeriesAreOnlyShuffled) {
  const std::vector<float> one{3.0f};
  IaaftGenerator iaaft(one);
  std::mt19937_64 generator(1);
  EXPECT_EQ(iaaft.next(generator), one);
}

}  // namespace
}  // namespace corrsum::report
