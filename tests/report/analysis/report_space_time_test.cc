// The space-time separation contours on series whose answer is known.
#include "report/analysis/space_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace corrsum::report {
namespace {

TEST(ReportSpaceTime, ARampPutsEveryPairAtDtTimesRootM) {
  std::vector<float> ramp;
  for (int i = 0; i < 400; ++i) ramp.push_back(static_cast<float>(i));
  for (const int m : {1, 3}) {
    const Outcome<SpaceTimeSeparation> s = spaceTimeSeparation(ramp, m, 2);
    ASSERT_TRUE(s) << s.why();
    const int vectors = 400 - (m - 1) * 2;
    ASSERT_EQ(s->separations.size(), static_cast<std::size_t>(vectors / 4));
    ASSERT_EQ(s->distances.size(), kSpaceTimePercents.size());
    for (std::size_t k = 0; k < s->separations.size(); ++k) {
      EXPECT_EQ(s->separations[k], static_cast<int>(k) + 1);
      for (const std::vector<double>& c : s->distances) {
        EXPECT_NEAR(c[k], s->separations[k] * std::sqrt(m), 1e-9);
      }
    }
  }
}

TEST(ReportSpaceTime, ContoursPickTheSmallestDistanceHoldingTheShare) {
  // x(i) = 0, 1, 3, 6, 10, ..: at dt = 1 (m = 1) the 400 pairs lie at 1,
  // 2, .., 400, so p % of them lie within 4 p: 4, 20, 40 and 200.
  std::vector<float> x{0.0f};
  for (int step = 1; step <= 400; ++step) x.push_back(x.back() + static_cast<float>(step));
  const Outcome<SpaceTimeSeparation> s = spaceTimeSeparation(x, 1, 1);
  ASSERT_TRUE(s) << s.why();
  const double expected[] = {4.0, 20.0, 40.0, 200.0};
  for (std::size_t c = 0; c < kSpaceTimePercents.size(); ++c) EXPECT_EQ(s->distances[c][0], expected[c]);
  // At dt = 2 the 399 pairs lie at 3, 5, .., 799: 1 % of them is 3.99
  // pairs, so four are needed (the fourth lies at 9).
  EXPECT_EQ(s->distances[0][1], 9.0);
}

TEST(ReportSpaceTime, WhiteNoiseGivesFlatContours) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  std::vector<float> noise(8000);
  for (float& v : noise) v = uniform(random);
  const Outcome<SpaceTimeSeparation> s = spaceTimeSeparation(noise, 2, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->separations.back(), 1999);
  EXPECT_LE(s->separations.size(), static_cast<std::size_t>(kSpaceTimeSeparations));
  // For two uniform coordinates, the median distance is about 0.51; no dt is
  // special, so each contour stays within a few per cent of its median
  // (the 1 % one, from ~60 pairs, within a fifth).
  for (std::size_t c = 0; c < s->distances.size(); ++c) {
    std::vector<double> d = s->distances[c];
    std::sort(d.begin(), d.end());
    const double median = d[d.size() / 2];
    const double spread = c == 0 ? 0.25 : 0.12;
    EXPECT_LT(d.back() / median, 1.0 + spread) << kSpaceTimePercents[c];
    EXPECT_GT(d.front() / median, 1.0 - spread) << kSpaceTimePercents[c];
  }
  EXPECT_NEAR(s->distances[3][0], 0.51, 0.03);
}

TEST(ReportSpaceTime, ASineComesBackEveryPeriod) {
  constexpr int kPeriod = 40;
  std::vector<float> sine;
  for (int i = 0; i < 1600; ++i) sine.push_back(static_cast<float>(std::sin(2.0 * M_PI * i / kPeriod)));
  const Outcome<SpaceTimeSeparation> s = spaceTimeSeparation(sine, 3, 5);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->separations.size(), 397u);  // every dt up to a quarter of the 1590 vectors
  const std::vector<double>& median = s->distances[3];
  const auto at = [&](int dt) { return median[static_cast<std::size_t>(dt - 1)]; };
  for (const int k : {1, 2, 5}) {
    EXPECT_LT(at(k * kPeriod), 1e-5) << k;                     // back where it was
    EXPECT_GT(at(k * kPeriod - kPeriod / 2), 1.5) << k;        // half a period off: far apart
    EXPECT_NEAR(at(k * kPeriod + 7), at(7), 1e-5) << k;        // the same at every period
  }
}

TEST(ReportSpaceTime, RefusesWhatItCannotMeasure) {
  const std::vector<float> few{1, 2, 3, 4, 5, 6};
  const Outcome<SpaceTimeSeparation> tooFew = spaceTimeSeparation(few, 2, 3);
  ASSERT_FALSE(tooFew);
  EXPECT_EQ(tooFew.why(), "6 values are too few for the space-time separation plot with NDIM 2 and T = 3");
  EXPECT_TRUE(spaceTimeSeparation(few, 2, 2));
  const Outcome<SpaceTimeSeparation> noDimension = spaceTimeSeparation(few, 0, 1);
  ASSERT_FALSE(noDimension);
  EXPECT_EQ(noDimension.why(), "the dimension and the delay must be at least 1");
}

}  // namespace
}  // namespace corrsum::report
