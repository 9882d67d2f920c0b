// The scales at which the compared dimensions are read, on synthetic
// curves whose answer is known: a noise crossover below a plateau, a
// plateau that sits at different scales per dimension, a drifting plateau,
// and slopes that rise with NDIM everywhere.
#include "report/analysis/common_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "report/analysis/local_slopes.h"
#include "tests/report_curve_shapes.h"

namespace corrsum::report {
namespace {

constexpr double kPairs = 1e9;

// A curve of NDIM m from its local slope s(m, ln r), ln r from -8 to 0,
// whose top reaches C = 0.6 so that the saturated end is cut off.
CurveAnalysis curveOf(int m, const std::function<double(int, double)>& slope, double pairs = kPairs) {
  CurveAnalysis c;
  c.ndim = m;
  c.pairs = pairs;
  c.points = testing::curveOfSlope(-8.0, 0.0, [&](double x) { return slope(m, x); }, std::log(0.6));
  c.slopes = localSlopes(c.points, kDefaultSlopeWindow);
  return c;
}

std::vector<CurveAnalysis> curvesOf(const std::function<double(int, double)>& slope, double pairs = kPairs) {
  std::vector<CurveAnalysis> out;
  for (int m = 7; m <= 10; ++m) out.push_back(curveOf(m, slope, pairs));
  return out;
}

CommonRange rangeOf(const std::vector<CurveAnalysis>& curves) {
  std::vector<double> pairs;
  for (const CurveAnalysis& c : curves) pairs.push_back(c.pairs);
  return findCommonRange(curves, pairs, kDefaultSlopeWindow, RegionOptions{});
}

TEST(ReportCommonRange, TheNoiseCrossoverIsFoundAndTheRangeLiesAboveIt) {
  // Slope 1.2 above ln r = -4; below, noise: the slope climbs to NDIM
  // within one unit of ln r.
  const auto slope = [](int m, double x) {
    if (x >= -4.0) return 1.2;
    return 1.2 + (m - 1.2) * std::min(1.0, -4.0 - x);
  };
  const CommonRange r = rangeOf(curvesOf(slope));
  ASSERT_TRUE(r.noiseLnR.has_value()) << r.reason;
  EXPECT_FALSE(r.noiseEverywhere);
  // The rise with NDIM passes 0.5 per dimension about halfway down the
  // crossover (less the slope window's smearing).
  EXPECT_GT(*r.noiseLnR, -5.0);
  EXPECT_LT(*r.noiseLnR, -4.0);
  ASSERT_TRUE(r.low.has_value()) << r.reason;
  EXPECT_GT(*r.low, *r.noiseLnR);
  EXPECT_LT(*r.low, -3.7);  // the plateau from just above the crossover
  EXPECT_GT(*r.high - *r.low, 2.0);
}

TEST(ReportCommonRange, OneRangeForPlateausAtDifferentScales) {
  // Each dimension is flat at 2 on its own stretch, shifted by NDIM, and
  // falls off outside it: only the overlap is common to all.
  const auto slope = [](int m, double x) {
    const double centre = -5.0 + 0.3 * (m - 7);
    const double distance = std::fabs(x - centre);
    return distance < 1.6 ? 2.0 : 2.0 + 0.8 * (distance - 1.6);
  };
  // Pairs enough for every curve's usable part to hold the whole overlap.
  const std::vector<CurveAnalysis> curves = curvesOf(slope, 1e13);
  const CommonRange r = rangeOf(curves);
  ASSERT_TRUE(r.low.has_value()) << r.reason;
  // The overlap of [centre - 1.6, centre + 1.6] over NDIM 7 .. 10 is
  // [-5.7, -3.4]; each curve's own plateau reaches beyond it on one side.
  EXPECT_NEAR(*r.low, -5.7, 0.1);
  EXPECT_NEAR(*r.high, -3.4, 0.1);
  EXPECT_FALSE(r.noiseLnR.has_value());
  for (const CurveAnalysis& c : curves) {
    const std::optional<DimensionEstimate> e = estimateOverRange(c, *r.low, *r.high, c.pairs, AnalysisOptions{}, r.noiseLnR);
    ASSERT_TRUE(e.has_value());
    EXPECT_NEAR(e->dimension, 2.0, 0.02) << c.ndim;
  }
}

TEST(ReportCommonRange, ADriftingPlateauCarriesItsDriftIntoTheError) {
  // The slope drifts from 2.3 to 1.7 across ln r -6 .. -2 in every
  // dimension: whatever the range, the systematic error must cover the
  // local slopes' spread over it, not only the fit's placement.
  const auto slope = [](int, double x) { return 2.0 - 0.15 * (x + 4.0); };
  const std::vector<CurveAnalysis> curves = curvesOf(slope);
  const CommonRange r = rangeOf(curves);
  ASSERT_TRUE(r.low.has_value()) << r.reason;
  const std::optional<DimensionEstimate> e =
      estimateOverRange(curves.back(), *r.low, *r.high, kPairs, AnalysisOptions{}, r.noiseLnR);
  ASSERT_TRUE(e.has_value());
  const double expectedSpread = 0.5 * 0.15 * (*r.high - *r.low);
  EXPECT_NEAR(e->spread, expectedSpread, 0.02);
  EXPECT_GE(e->systematic, e->spread);
  EXPECT_GT(e->spread, 0.1);
}

TEST(ReportCommonRange, SlopesRisingWithTheDimensionEverywhereAreNoise) {
  // Noise at every scale: the slope is a fixed fraction of NDIM.
  const CommonRange r = rangeOf(curvesOf([](int m, double) { return 0.8 * m; }));
  EXPECT_TRUE(r.noiseEverywhere);
  EXPECT_FALSE(r.low.has_value());
  EXPECT_NE(r.reason.find("rise with NDIM"), std::string::npos) << r.reason;

  // A converged deterministic plateau has no noise scale at all.
  const CommonRange clean = rangeOf(curvesOf([](int, double) { return 1.5; }));
  EXPECT_FALSE(clean.noiseLnR.has_value());
  ASSERT_TRUE(clean.low.has_value());
}

TEST(ReportCommonRange, SlidingExtremesMatchAFullScan) {
  std::mt19937_64 generator(3);
  std::vector<double> values(500);
  for (double& v : values) v = static_cast<double>(generator() % 1000) / 10.0;
  values[17] = std::nan("");
  values[250] = std::nan("");
  SlidingRange window(values);
  std::size_t first = 0, end = 0;
  while (end < values.size()) {
    end = std::min(values.size(), end + 1 + generator() % 7);
    first = std::min(end - 1, first + generator() % 6);
    window.extendTo(end);
    window.advanceTo(first);
    double lo = HUGE_VAL, hi = -HUGE_VAL, sum = 0.0;
    int missing = 0;
    for (std::size_t i = first; i < end; ++i) {
      if (std::isnan(values[i])) {
        ++missing;
        continue;
      }
      lo = std::min(lo, values[i]);
      hi = std::max(hi, values[i]);
      sum += values[i];
    }
    ASSERT_EQ(window.missing(), missing) << first << " .. " << end;
    if (missing < static_cast<int>(end - first)) {
      ASSERT_EQ(window.min(), lo) << first << " .. " << end;
      ASSERT_EQ(window.max(), hi) << first << " .. " << end;
      ASSERT_NEAR(window.sum(), sum, 1e-9) << first << " .. " << end;
    }
  }
}

}  // namespace
}  // namespace corrsum::report
