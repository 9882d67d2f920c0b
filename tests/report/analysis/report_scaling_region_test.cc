// The scaling region: the flattest plateau of the local slopes within the
// usable part of a curve, and the pair count behind a curve file.
#include "report/analysis/scaling_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/analysis/local_slopes.h"
#include "tests/report_curve_shapes.h"

namespace corrsum::report {
namespace {

using testing::curveOfSlope;

RegionOptions noCuts() {
  RegionOptions o;
  o.minPairs = 0.0;
  o.maxC = 1.0;
  return o;
}

double lnRAt(const std::vector<CurvePoint>& pts, int i) { return pts[static_cast<std::size_t>(i)].lnR; }

TEST(ReportScalingRegion, TheCutsBoundASteadySlope) {
  // Slope 1 everywhere: only the cuts limit the region, which then is all
  // the candidates.
  const std::vector<CurvePoint> pts = curveOfSlope(-5.0, 0.0, [](double) { return 1.0; });
  const std::vector<double> slopes = localSlopes(pts, 21);
  RegionOptions o = noCuts();
  o.maxC = std::exp(-0.9975);  // ln C = ln r: the last usable point is ln r = -1
  const RegionSearch s = findScalingRegion(pts, slopes, 21, 1e12, o);
  ASSERT_TRUE(s.region.has_value()) << s.reason;
  // The window of the last slope must end at ln r = -1: its centre is 10
  // points (0.05) below.
  EXPECT_NEAR(lnRAt(pts, s.region->last), -1.05, 1e-9);
  EXPECT_NEAR(lnRAt(pts, s.region->first), -4.95, 1e-9);
  // The core spans the minimum span, the region grew from it.
  EXPECT_NEAR(lnRAt(pts, s.region->coreLast) - lnRAt(pts, s.region->coreFirst), kDefaultMinSpan, 0.006);
}

TEST(ReportScalingRegion, TheMinimumSpanIsAnOption) {
  // Straight only over 1.2 in ln r, between two stretches of wild slope.
  const std::vector<CurvePoint> pts = curveOfSlope(-6.0, 0.0, [](double x) {
    return x > -4.0 && x < -2.8 ? 2.0 : 2.0 + std::sin(20.0 * x);
  });
  const std::vector<double> slopes = localSlopes(pts, 31);
  RegionOptions o = noCuts();
  o.minSpan = 1.0;
  const RegionSearch s = findScalingRegion(pts, slopes, 31, 1e12, o);
  ASSERT_TRUE(s.region.has_value());
  EXPECT_GT(lnRAt(pts, s.region->first), -4.05);
  EXPECT_LT(lnRAt(pts, s.region->last), -2.75);
}

TEST(ReportScalingRegion, NoRegionSaysWhy) {
  const std::vector<CurvePoint> shortCurve = curveOfSlope(-1.0, 0.0, [](double) { return 1.0; });
  const RegionSearch tooShort = findScalingRegion(shortCurve, localSlopes(shortCurve, 31), 31, 1e12, noCuts());
  EXPECT_FALSE(tooShort.region.has_value());
  EXPECT_FALSE(tooShort.flat);
  EXPECT_NE(tooShort.reason.find("spans 0.85 in ln r, less than 1.39"), std::string::npos) << tooShort.reason;

  // 100 pairs in all: C x 100 never reaches 1000 pairs.
  const std::vector<CurvePoint> pts = curveOfSlope(-5.0, 0.0, [](double) { return 1.0; });
  const RegionSearch sparse = findScalingRegion(pts, localSlopes(pts, 31), 31, 100.0, RegionOptions{});
  EXPECT_FALSE(sparse.region.has_value());
  EXPECT_EQ(sparse.reason, "no part of the curve holds enough pairs below C = 0.50");
}

// C = k / 200 at the given counts k, one row each.
std::vector<CurvePoint> countsCurve(const std::vector<int>& counts) {
  std::vector<CurvePoint> pts;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    pts.push_back({-5.0 + 0.01 * static_cast<double>(i), std::log(static_cast<float>(counts[i]) / 200.0f)});
  }
  return pts;
}

TEST(ReportScalingRegion, PairCountFromTheSmallestRiseAtTheBottom) {
  EXPECT_NEAR(estimatePairCount(countsCurve({1, 2, 4, 7, 11, 50, 120, 200})), 200.0, 1e-3);
  // Counts that never rise by one pair give a lower count, never a higher.
  EXPECT_NEAR(estimatePairCount(countsCurve({3, 6, 9, 30, 200})), 200.0 / 3.0, 1e-3);
  // No rise at all: the smallest C is taken as one pair.
  EXPECT_NEAR(estimatePairCount(countsCurve({200, 200})), 1.0, 1e-9);
}

}  // namespace
}  // namespace corrsum::report
