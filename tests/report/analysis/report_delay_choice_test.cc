// The embedding delay from the first minimum of the auto mutual
// information, the autocorrelation as the fallback, and the refusal of a
// series that decorrelates by neither.
#include "report/analysis/delay_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// A series, the rule that should choose its delay and the delays allowed.
struct DelayCase {
  const char* name;
  std::vector<float> series;
  DelayRule rule;
  int low, high;
};

void expectDelay(const DelayCase& c, const DelayChoice& choice) {
  ASSERT_TRUE(choice.delay.has_value()) << c.name << ": " << choice.reason;
  EXPECT_EQ(choice.rule, c.rule) << c.name << ": " << choice.reason;
  EXPECT_GE(*choice.delay, c.low) << c.name << ": " << choice.reason;
  EXPECT_LE(*choice.delay, c.high) << c.name << ": " << choice.reason;
}

TEST(ReportDelayChoice, MutualInformationOfSeriesWithKnownDependence) {
  // 0, 0, 1, 1 repeated, two boxes: x(t + 1) is independent of x(t) (each
  // of the four pairs equally often), x(t + 2) = 1 - x(t) determines it
  // (I = ln 2), and x(t + 4) = x(t) again.
  std::vector<float> series;
  for (int i = 0; i < 4000; ++i) series.push_back((i / 2) % 2 == 0 ? 0.0f : 1.0f);
  const std::vector<double> info = mutualInformation(series, 4, 2);
  ASSERT_EQ(info.size(), 5u);
  EXPECT_NEAR(info[0], std::log(2.0), 1e-9);
  EXPECT_NEAR(info[1], 0.0, 1e-6);
  EXPECT_NEAR(info[2], std::log(2.0), 1e-6);
  EXPECT_NEAR(info[3], 0.0, 1e-6);
  EXPECT_NEAR(info[4], std::log(2.0), 1e-6);
}

TEST(ReportDelayChoice, FirstMinimumNeedsAWideDipARiseAndReadsAFlatBottomAtItsMiddle) {
  struct Case {
    const char* name;
    std::vector<double> curve;
    double tolerance;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"a dip at 2 with a short bottom", {2, 1, 0.5, 0.52, 0.9, 0.9, 0.9, 0.9}, 0.05, 2},
      {"the rise after it within the tolerance", {2, 1, 0.5, 0.52, 0.9, 0.9, 0.9, 0.9}, 0.5, std::nullopt},
      // The dip at 3 is not the least within 3 +- 2: 0.3 at 5 is lower.
      {"a narrow wiggle before the minimum", {2, 1.5, 1.0, 0.8, 0.82, 0.3, 0.31, 0.6, 1.0, 1.2, 1.3}, 0.05, 5},
      // A flat bottom from 4 to 8 is read at 6.
      {"a flat bottom", {3, 2, 1.5, 1.2, 1.0, 1.01, 1.0, 1.02, 1.01, 1.3, 1.6, 1.9, 2.0, 2.0, 2.0, 2.0}, 0.05, 6},
      {"falling throughout", {3, 2, 1.5, 1.2, 1.0, 0.9, 0.85, 0.8}, 0.0, std::nullopt},
      // A bump within the tolerance, then the least value at the last lag,
      // which has no right side to be a minimum on.
      {"a small bump, then least at the end", {3, 2, 1.5, 1.6, 1.55, 1.0}, 0.2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(firstMinimum(c.curve, c.tolerance), c.expected) << c.name;
}

TEST(ReportDelayChoice, PublishedSystemsGetTheirKnownDelays) {
  const DelayCase cases[] = {
      // A sine's pairs form a circle at P/4: the first minimum of I. With
      // 2 % noise (the box estimator is coarse on a noiseless sine, see the
      // header) within 15 % of P/4; the autocorrelation's 1/e lag, 0.19 P,
      // lies outside.
      {"sine P = 20.3", testing::withNoise(testing::sine(20000, 20.3), 0.02), DelayRule::mutualInformation, 5, 5},
      {"sine P = 40", testing::withNoise(testing::sine(20000, 40.0), 0.02), DelayRule::mutualInformation, 9, 11},
      {"sine P = 101.23", testing::withNoise(testing::sine(20000, 101.23), 0.02), DelayRule::mutualInformation, 22,
       29},
      {"sine P = 250.3", testing::withNoise(testing::sine(20000, 250.3), 0.02), DelayRule::mutualInformation, 54,
       72},
      // Lorenz x every 0.01 time units: the first minimum near 0.17 time
      // units (published 0.10 to 0.17).
      {"Lorenz x, dt 0.01", testing::lorenzX(30000, 0.005, 2), DelayRule::mutualInformation, 15, 20},
      // Rossler x every 0.5 time units, a turn of about 6: a quarter turn.
      {"Rossler x, dt 0.5", testing::rosslerX(20000), DelayRule::mutualInformation, 3, 3},
      // A map that loses its memory within a few steps: I falls to its
      // floor with no minimum, and the autocorrelation (-0.1 at lag 1)
      // gives the published T = 1.
      {"Henon x", testing::henonX(20000), DelayRule::autocorrelation, 1, 1},
      // I is at its floor from tau = 1: no wiggle of it may count.
      {"white noise", testing::whiteNoise(20000), DelayRule::autocorrelation, 1, 1},
      {"white noise, 500 values", testing::whiteNoise(500), DelayRule::autocorrelation, 1, 1},
      // Linear noise decorrelating slowly, without a minimum of I:
      // 0.99^k < 1/e from k = 100 on.
      {"AR(1) 0.99", testing::autoregressive(20000), DelayRule::autocorrelation, 80, 130},
  };
  for (const DelayCase& c : cases) {
    const DelayChoice choice = chooseDelay(c.series);
    expectDelay(c, choice);
    EXPECT_EQ(choice.information.size(), static_cast<std::size_t>(choice.maxDelay) + 1) << c.name;
  }
}

// With gaps allowed, I and the autocorrelation read the lag pairs of
// present values alone: series with runs of missing values get the delays
// of the whole series; without, a gap is refused at its place.
TEST(ReportDelayChoice, GapsAreLeftOutOfThePairsWhenAllowed) {
  const auto withGaps = [](std::vector<float> series) {
    for (std::size_t start = 300; start + 7 < series.size(); start += 997)
      for (std::size_t i = start; i < start + 7; ++i) series[i] = std::numeric_limits<float>::quiet_NaN();
    return series;
  };
  const DelayCase cases[] = {
      {"sine P = 40", withGaps(testing::withNoise(testing::sine(20000, 40.0), 0.02)), DelayRule::mutualInformation, 9,
       11},
      {"Lorenz x, dt 0.01", withGaps(testing::lorenzX(30000, 0.005, 2)), DelayRule::mutualInformation, 15, 20},
      {"Henon x", withGaps(testing::henonX(20000)), DelayRule::autocorrelation, 1, 1},
  };
  DelayOptions gaps;
  gaps.gaps = true;
  for (const DelayCase& c : cases) {
    expectDelay(c, chooseDelay(c.series, gaps));
    EXPECT_EQ(chooseDelay(c.series).reason, "value 301 is not a finite number") << c.name;
  }
  std::vector<float> sparse(100, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < 19; ++i) sparse[i * 5] = static_cast<float>(i % 3);
  EXPECT_EQ(chooseDelay(sparse, gaps).reason, "19 present values are too few to choose a delay (at least 20)");
  std::vector<float> withInfinity = testing::henonX(100);
  withInfinity[3] = std::numeric_limits<float>::infinity();
  EXPECT_EQ(chooseDelay(withInfinity, gaps).reason, "value 4 is not a finite number");
}

TEST(ReportDelayChoice, TheWorkedExample) {
  // A noiseless sine of period 40: a flat bottom from 6 to 14, read at 10.
  const DelayChoice choice = chooseDelay(testing::sine(4000, 40.0));
  EXPECT_EQ(choice.delay, 10);
  EXPECT_EQ(choice.rule, DelayRule::mutualInformation);
  EXPECT_EQ(choice.maxDelay, 400);
  EXPECT_NEAR(choice.information[0], 2.592, 5e-4);
  EXPECT_NEAR(choice.information[6], 1.433, 5e-4);
  EXPECT_NEAR(choice.information[20], 2.558, 5e-4);
  EXPECT_NEAR(choice.tolerance, (225.0 + 45.0 * std::sqrt(2.0)) / 7200.0, 1e-12);
  EXPECT_EQ(choice.reason, "the first minimum of the mutual information, at 10 (1.434 nats)");
}

TEST(ReportDelayChoice, WhiteNoiseHasNoInformationBeyondItsFloor) {
  const DelayChoice choice = chooseDelay(testing::whiteNoise(20000));
  EXPECT_EQ(choice.maxDelay, 500);
  EXPECT_EQ(choice.boxes, 16);
  // The bias of 16 boxes on 19500 pairs is 225 / 39000 = 0.0058 nats.
  for (std::size_t tau = 1; tau < choice.information.size(); ++tau)
    ASSERT_LT(choice.information[tau], choice.tolerance) << tau;
  EXPECT_GT(choice.information[0], 2.7);  // ln 16 = 2.77
}

TEST(ReportDelayChoice, ARandomWalkIsRefusedWithTheReason) {
  // Long: I falls steadily, no minimum. Short: I wiggles into a dip, which
  // must not count while the series has not decorrelated.
  const DelayChoice longWalk = chooseDelay(testing::randomWalk(20000));
  EXPECT_FALSE(longWalk.delay.has_value());
  EXPECT_EQ(longWalk.rule, DelayRule::none);
  EXPECT_FALSE(longWalk.autocorrelationLag.has_value());
  EXPECT_EQ(longWalk.information.size(), 501u);
  EXPECT_EQ(longWalk.reason.rfind("the series does not decorrelate within 500 lags: the autocorrelation stays above "
                                  "1/e and the mutual information has no minimum;", 0),
            0u)
      << longWalk.reason;
  const std::vector<float> walk = testing::randomWalk(4000);  // a dip at 132
  const DelayChoice shortWalk = chooseDelay(walk);
  EXPECT_FALSE(shortWalk.delay.has_value());
  EXPECT_TRUE(firstMinimum(shortWalk.information, shortWalk.tolerance).has_value());
  EXPECT_NE(shortWalk.reason.find("is then a wiggle of a drifting series"), std::string::npos) << shortWalk.reason;
}

TEST(ReportDelayChoice, BadSeriesAndOptionsAreRefusedInWords) {
  struct Case {
    const char* name;
    std::vector<float> series;
    DelayOptions options;
    const char* reason;
  };
  std::vector<float> withNan = testing::whiteNoise(100);
  withNan[41] = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"too short", testing::whiteNoise(19), {}, "19 values are too few to choose a delay (at least 20)"},
      {"constant", std::vector<float>(200, 1.5f), {}, "the series has no spread: all 200 values are 1.5"},
      {"a NaN", withNan, {}, "value 42 is not a finite number"},
      {"delay beyond the series", testing::whiteNoise(100), {100, 0},
       "the largest delay 100 must lie between 1 and 99 for 100 values"},
      {"one box", testing::whiteNoise(100), {0, 1}, "the number of boxes 1 must lie between 2 and 65535"},
  };
  for (const Case& c : cases) {
    const DelayChoice choice = chooseDelay(c.series, c.options);
    EXPECT_FALSE(choice.delay.has_value()) << c.name;
    EXPECT_EQ(choice.reason, c.reason) << c.name;
  }
}

TEST(ReportDelayChoice, ShortSeriesTakeFewerBoxes) {
  EXPECT_EQ(delayBoxes(100000), 16);
  EXPECT_EQ(delayBoxes(1024), 16);
  EXPECT_EQ(delayBoxes(1023), 15);
  EXPECT_EQ(delayBoxes(400), 10);
  EXPECT_EQ(delayBoxes(20), 2);
}

}  // namespace
}  // namespace corrsum::report
