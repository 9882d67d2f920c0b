// The checks a series gets before its curves are read: the default Theiler
// window from the autocorrelation, and stationarity.
#include "report/analysis/series_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

TEST(ReportSeriesChecks, TheTheilerWindowIsTheFirstLagBelowOneOverE) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int low, high;
  };
  const Case cases[] = {
      // Uncorrelated: the autocorrelation is near 0 at lag 1 already.
      {"white noise", testing::whiteNoise(5000), 1, 1},
      // cos(2 pi k / 100) first falls below 1/e between lags 19 and 20.
      {"sine of period 100", testing::sine(5000, 100.0), 19, 20},
      // AR(1) with coefficient 0.9: 0.9^k < 1/e from k = 10 on.
      {"AR(1) 0.9", testing::autoregressive(20000, 0.9), 8, 12},
      // Never below 1/e within a tenth of the series: capped there.
      {"a ramp", [] {
         std::vector<float> ramp;
         for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<float>(i));
         return ramp;
       }(), 100, 100},
      // No spread: nothing to correlate, the smallest window.
      {"constant", std::vector<float>(100, 1.5f), 1, 1},
  };
  for (const Case& c : cases) {
    const int w = defaultTheilerWindow(c.series);
    EXPECT_GE(w, c.low) << c.name;
    EXPECT_LE(w, c.high) << c.name;
  }
}

// Runs of 7 missing values every 997: what a logger's dropouts look like.
std::vector<float> withGaps(std::vector<float> series) {
  for (std::size_t start = 300; start + 7 < series.size(); start += 997)
    for (std::size_t i = start; i < start + 7; ++i) series[i] = std::numeric_limits<float>::quiet_NaN();
  return series;
}

// Missing values take no part in the autocorrelation: the windows of the
// series with gaps are those of the whole series (a NaN in the sums would
// leave no lag below 1/e, and the window capped at a tenth).
TEST(ReportSeriesChecks, GapsAreLeftOutOfTheAutocorrelation) {
  const std::vector<float> sine = withGaps(testing::sine(5000, 100.0));
  EXPECT_EQ(firstLagBelowInverseE(sine, 50), 20);
  EXPECT_EQ(firstLagBelowInverseE(sine, 19), std::nullopt);
  const int w = defaultTheilerWindow(withGaps(testing::autoregressive(20000, 0.9)));
  EXPECT_GE(w, 8);
  EXPECT_LE(w, 12);
  EXPECT_EQ(defaultTheilerWindow(withGaps(testing::whiteNoise(5000))), 1);
  // Only gaps and one value: nothing to correlate.
  std::vector<float> sparse(50, std::numeric_limits<float>::quiet_NaN());
  sparse[7] = 1.0f;
  EXPECT_EQ(firstLagBelowInverseE(sparse, 10), std::nullopt);
  EXPECT_EQ(defaultTheilerWindow(sparse), 1);
}

TEST(ReportSeriesChecks, TheOneOverELagIsNothingWhenNotReachedInTime) {
  const std::vector<float> sine = testing::sine(5000, 100.0);
  EXPECT_EQ(firstLagBelowInverseE(sine, 50), 20);
  EXPECT_EQ(firstLagBelowInverseE(sine, 19), std::nullopt);
  EXPECT_EQ(firstLagBelowInverseE(testing::randomWalk(5000), 500), std::nullopt);
  EXPECT_EQ(firstLagBelowInverseE(std::vector<float>(100, 1.5f), 50), std::nullopt);
  EXPECT_EQ(firstLagBelowInverseE(std::vector<float>{1.0f, 2.0f}, 1), std::nullopt);
  // A lag beyond the series is looked for only as far as the series goes.
  EXPECT_EQ(firstLagBelowInverseE(std::vector<float>{1.0f, 2.0f, 1.0f, 2.0f}, 100), 1);
}

TEST(ReportSeriesChecks, DriftingSeriesFailAndStationaryOnesPass) {
  struct Case {
    const char* name;
    std::vector<float> series;
    bool ok;
  };
  std::vector<float> growing = testing::whiteNoise(5000);
  for (std::size_t i = 0; i < growing.size(); ++i) growing[i] *= static_cast<float>(1.0 + i / 200.0);
  const Case cases[] = {
      {"random walk", testing::randomWalk(3000), false},
      {"white noise with a growing variance", growing, false},
      {"white noise", testing::whiteNoise(3000), true},
      {"Henon x", testing::henonX(3000), true},
      {"AR(1) 0.99, 20000 values", testing::autoregressive(20000), true},
      {"Lorenz x", testing::lorenzX(5000), true},
  };
  for (const Case& c : cases) {
    const StationarityCheck check = checkStationarity(c.series);
    EXPECT_EQ(check.ok, c.ok) << c.name << ": " << check.note;
    EXPECT_EQ(check.note.rfind(c.ok ? "stationary as far as checked" : "not stationary: the ", 0), 0u)
        << c.name << ": " << check.note;
  }
}

}  // namespace
}  // namespace corrsum::report
