// The estimator on curves of known shape: the plateau and its slope, a
// drifting slope, a flat stretch, the sparse bottom, and the error bar
// taken from the spread of segments.
#include "report/analysis/dimension_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/report_curve_shapes.h"

namespace corrsum::report {
namespace {

using testing::curveOfSlope;
using testing::threePartSlope;

AnalysisOptions noCuts() {
  AnalysisOptions o;
  o.region.minPairs = 0.0;
  o.region.maxC = 1.0;
  return o;
}

// The pair count that puts the 1000-pair lower end at ln r = x.
double pairsWithBottomAt(const std::vector<CurvePoint>& pts, double x) {
  for (const CurvePoint& p : pts) {
    if (p.lnR >= x) return 1000.0 / std::exp(p.lnC);
  }
  return 0.0;
}

TEST(ReportDimensionEstimate, FindsThePlateauAndItsSlope) {
  struct Case {
    const char* name;
    double plateau;
  };
  for (const Case& c : {Case{"D 1.2", 1.2}, Case{"D 2.05", 2.05}, Case{"D 0.3", 0.3}}) {
    // The sparse bottom below ln r = -4 is cut by its pair count.
    const auto pts = curveOfSlope(-6.0, 1.0, [&](double x) { return threePartSlope(x, c.plateau); });
    AnalysisOptions o;
    o.region.maxC = 1.0;
    const CurveAnalysis a = analyseCurve(pts, pairsWithBottomAt(pts, -4.0), o);
    ASSERT_TRUE(a.estimate.has_value()) << c.name << ": " << a.note;
    const DimensionEstimate& e = *a.estimate;
    EXPECT_NEAR(e.dimension, c.plateau, 1e-3) << c.name;
    EXPECT_LT(e.uncertainty, 0.01) << c.name;
    // The whole plateau, give or take the half window of 0.075 that the
    // bends blur, and no more.
    EXPECT_NEAR(e.lnRLow, -4.0, 0.1) << c.name;
    EXPECT_NEAR(e.lnRHigh, -1.0, 0.1) << c.name;
    EXPECT_FALSE(e.drifting) << c.name;
  }
}

TEST(ReportDimensionEstimate, TheFlattestStretchWinsNotTheWidest) {
  // A wide stretch of slope wandering +-0.1 around 2, then a narrower but
  // exactly straight stretch of slope 1.5 (wider than the minimum span).
  const auto pts = curveOfSlope(-8.0, 0.0, [](double x) {
    return x < -3.0 ? 2.0 + 0.1 * std::sin(4.0 * x) : 1.5;
  });
  const CurveAnalysis a = analyseCurve(pts, 1e12, noCuts());
  ASSERT_TRUE(a.estimate.has_value()) << a.note;
  EXPECT_NEAR(a.estimate->dimension, 1.5, 1e-3);
  EXPECT_GT(a.estimate->lnRLow, -3.0);
}

TEST(ReportDimensionEstimate, ADriftingSlopeIsMarkedAndWidensTheError) {
  // The local slope falls steadily, 0.3 per unit of ln r: there is no
  // plateau, only a stretch the rule must call drifting.
  const auto pts = curveOfSlope(-6.0, 0.0, [](double x) { return 1.5 - 0.3 * x; });
  const CurveAnalysis a = analyseCurve(pts, 1e12, noCuts());
  ASSERT_TRUE(a.estimate.has_value()) << a.note;
  const DimensionEstimate& e = *a.estimate;
  EXPECT_TRUE(e.drifting);
  EXPECT_GT(e.firstQuarterSlope - e.lastQuarterSlope, 0.25);
  EXPECT_GT(e.placement, 0.05);
}

TEST(ReportDimensionEstimate, SlopesChangingBelowThePlateauAreFlaggedWhereThePairsSuffice) {
  // A flat 2.4 at large r over a slope of `below` at small r, the stretch
  // below too short to be a region of its own. Where the pairs there
  // suffice, the difference is systematic error, and one beyond a tenth of
  // D says the plateau is not the small-r limit; where they do not, the
  // bottom is no evidence either way.
  struct Case {
    const char* name;
    double below;
    double bottom;  ///< ln r of the 1000-pair end; -inf: every row counts
    bool changing;
  };
  const double all = -HUGE_VAL;
  const Case cases[] = {
      {"rising to 3.0", 3.0, all, true},
      {"falling to 1.8", 1.8, all, true},
      {"a bend to 2.5, under a tenth of D", 2.5, all, false},
      {"rising to 3.0 where the pairs are too few", 3.0, -2.9, false},
  };
  for (const Case& c : cases) {
    const auto pts = curveOfSlope(-6.0, 1.0, [&](double x) {
      if (x < -4.0) return c.below;
      if (x < -3.0) return c.below + (2.4 - c.below) * (x + 4.0);
      return x > -0.5 ? 2.4 * std::exp(-2.0 * (x + 0.5)) : 2.4;
    });
    AnalysisOptions o = noCuts();
    double pairs = 1e12;
    if (std::isfinite(c.bottom)) {
      o.region.minPairs = 1000.0;
      pairs = pairsWithBottomAt(pts, c.bottom);
    }
    const CurveAnalysis a = analyseCurve(pts, pairs, o);
    ASSERT_TRUE(a.estimate.has_value()) << c.name << ": " << a.note;
    const DimensionEstimate& e = *a.estimate;
    EXPECT_NEAR(e.dimension, 2.4, 0.01) << c.name;
    EXPECT_EQ(e.changingBelow, c.changing) << c.name << ": below " << e.smallerScales;
    EXPECT_GE(e.uncertainty, std::fabs(e.smallerScales)) << c.name;
    if (std::isfinite(c.bottom)) {
      EXPECT_LT(std::fabs(e.smallerScales), 0.05) << c.name;
    } else {
      EXPECT_GT(std::fabs(e.smallerScales), 0.4 * std::fabs(c.below - 2.4)) << c.name;
    }
  }
}

TEST(ReportDimensionEstimate, AChangeBelowWithinTheStatisticalErrorIsNoFinding) {
  // Slopes rising to 3.0 below a 2.4 plateau, measured on segments that
  // scatter by far more than the rise: the rise is noise, not a finding.
  const auto pts = curveOfSlope(-6.0, 1.0, [](double x) {
    if (x < -4.0) return 3.0;
    if (x < -3.0) return 3.0 - 0.6 * (x + 4.0);
    return x > -0.5 ? 2.4 * std::exp(-2.0 * (x + 0.5)) : 2.4;
  });
  CurveAnalysis a = analyseCurve(pts, 1e12, noCuts());
  ASSERT_TRUE(a.estimate.has_value()) << a.note;
  ASSERT_TRUE(a.estimate->changingBelow);
  std::vector<std::vector<CurvePoint>> segments;
  for (double d : {1.6, 3.2, 1.6, 3.2}) segments.push_back(curveOfSlope(-6.0, 1.0, [d](double) { return d; }));
  addStatisticalError(*a.estimate, segments);
  EXPECT_GT(a.estimate->statistical, 0.3);
  EXPECT_FALSE(a.estimate->changingBelow);
}

TEST(ReportDimensionEstimate, FlatStretchesAreNoScalingRegion) {
  struct Case {
    const char* name;
    std::function<double(double)> slope;
    bool flat;
    const char* note;
  };
  const Case cases[] = {
      {"flat everywhere", [](double) { return 0.01; }, true, "flat"},
      {"steps between flat stretches, as a rounded series gives",
       [](double x) { return std::fmod(x + 10.0, 1.0) < 0.1 ? 3.0 : 0.0; }, false, "never level off"},
  };
  for (const Case& c : cases) {
    const auto pts = curveOfSlope(-6.0, 0.0, c.slope, -0.5);
    const CurveAnalysis a = analyseCurve(pts, 1e12, noCuts());
    EXPECT_FALSE(a.estimate.has_value()) << c.name;
    EXPECT_EQ(a.search.flat, c.flat) << c.name;
    EXPECT_NE(a.note.find(c.note), std::string::npos) << c.name << ": " << a.note;
  }
}

TEST(ReportDimensionEstimate, TheSparseBottomAndTheShortCurveAreLeftOut) {
  const auto pts = curveOfSlope(-6.0, 1.0, [](double x) { return threePartSlope(x, 1.5); });
  // With 1e6 pairs, C >= 1e-3 is needed for 1000 pairs: ln C >= -6.9,
  // which the curve reaches at ln r of about -3.6.
  const CurveAnalysis a = analyseCurve(pts, 1e6, AnalysisOptions{});
  ASSERT_TRUE(a.estimate.has_value()) << a.note;
  EXPECT_GT(a.estimate->cLow * 1e6, 999.0);
  EXPECT_NEAR(a.estimate->dimension, 1.5, 1e-3);

  // 1e4 pairs leave too little above the bottom for a factor of 4 in r.
  const CurveAnalysis none = analyseCurve(pts, 1e4, AnalysisOptions{});
  EXPECT_FALSE(none.estimate.has_value());
  EXPECT_NE(none.note.find("less than 1.39"), std::string::npos) << none.note;
}

TEST(ReportDimensionEstimate, TheStatisticalErrorIsTheSegmentsStandardError) {
  const auto pts = curveOfSlope(-6.0, 1.0, [](double x) { return threePartSlope(x, 2.0); });
  CurveAnalysis a = analyseCurve(pts, 1e12, noCuts());
  ASSERT_TRUE(a.estimate.has_value());
  // Four segments of slopes 1.9, 2.0, 2.1, 2.0 over the region: standard
  // deviation 0.0816, over sqrt(4).
  std::vector<std::vector<CurvePoint>> segments;
  for (double d : {1.9, 2.0, 2.1, 2.0}) segments.push_back(curveOfSlope(-5.0, -1.5, [d](double) { return d; }));
  DimensionEstimate e = *a.estimate;
  addStatisticalError(e, segments);
  EXPECT_EQ(e.segmentsUsed, 4);
  EXPECT_NEAR(e.statistical, std::sqrt(0.02 / 3.0) / 2.0, 1e-6);
  EXPECT_NEAR(e.uncertainty, std::hypot(e.statistical, e.systematic), 1e-12);
  // Twice the spread, twice the error: it follows the data, nothing else.
  segments.clear();
  for (double d : {1.8, 2.0, 2.2, 2.0}) segments.push_back(curveOfSlope(-5.0, -1.5, [d](double) { return d; }));
  DimensionEstimate wide = *a.estimate;
  addStatisticalError(wide, segments);
  EXPECT_NEAR(wide.statistical, 2.0 * e.statistical, 1e-6);
  // A segment without points over the region does not count.
  segments.back() = curveOfSlope(0.0, 1.0, [](double) { return 2.0; });
  addStatisticalError(wide, segments);
  EXPECT_EQ(wide.segmentsUsed, 3);
  EXPECT_TRUE(std::isnan(wide.segmentDimensions.back()));
}

}  // namespace
}  // namespace corrsum::report
