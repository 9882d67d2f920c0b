// Convergence over the embedding dimensions: no trend over the top
// dimensions, D well below the embedding dimension and below the
// Eckmann-Ruelle limit, and the test that failed named.
#include "report/analysis/convergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace corrsum::report {
namespace {

using Kind = ConvergenceVerdict::Kind;

// Estimates with a given D and uncertainty (systematic), kept alive for the
// results that point at them.
struct Results {
  Results() = default;
  Results(const Results&) = delete;  // the list points into the store
  std::deque<DimensionEstimate> store;
  std::vector<DimensionResult> list;
  Results& add(int ndim, double d, double u, std::vector<double> segments = {}) {
    DimensionEstimate e;
    e.dimension = d;
    e.systematic = u;
    e.uncertainty = u;
    e.segmentDimensions = std::move(segments);
    store.push_back(e);
    list.push_back(DimensionResult{ndim, &store.back()});
    return *this;
  }
  Results& none(int ndim) {
    list.push_back(DimensionResult{ndim, nullptr});
    return *this;
  }
};

TEST(ReportConvergence, TheTestThatFailsIsNamed) {
  struct Estimate {
    int ndim;
    double d;  ///< NaN: no scaling region
    double u;
  };
  struct Case {
    const char* name;
    std::vector<Estimate> estimates;
    std::optional<long long> length;
    Kind kind;
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"level", {{5, 1.22, 0.02}, {6, 1.20, 0.02}, {7, 1.21, 0.02}, {8, 1.22, 0.02}}, 20000, Kind::converged},
      {"a steady rise of 0.1 per dimension",
       {{7, 1.35, 0.03}, {8, 1.45, 0.03}, {9, 1.55, 0.03}, {10, 1.63, 0.03}}, 20000, Kind::trend},
      {"a rise within the uncertainty",
       {{7, 2.00, 0.05}, {8, 2.01, 0.05}, {9, 2.02, 0.05}, {10, 2.03, 0.05}}, 20000, Kind::converged},
      {"a missing estimate", {{8, 1.2, 0.02}, {9, none, 0.0}, {10, 1.2, 0.02}}, 20000, Kind::missingEstimate},
      {"D near the embedding dimension", {{7, 5.2, 0.5}, {8, 5.5, 0.5}, {9, 5.6, 0.5}, {10, 5.5, 0.5}}, 20000,
       Kind::tooHigh},
      {"beyond 2 log10 N", {{7, 3.0, 0.1}, {8, 3.0, 0.1}, {9, 3.0, 0.1}, {10, 3.0, 0.1}}, 30, Kind::eckmannRuelle},
      {"one dimension", {{3, 1.2, 0.02}}, 20000, Kind::tooFewDimensions},
  };
  for (const Case& c : cases) {
    Results r;
    for (const Estimate& e : c.estimates) std::isnan(e.d) ? r.none(e.ndim) : r.add(e.ndim, e.d, e.u);
    const ConvergenceVerdict v = judgeConvergence(r.list, c.length);
    EXPECT_EQ(v.kind, c.kind) << c.name << ": " << convergenceStatement(v);
  }
}

TEST(ReportConvergence, ComparesTheTopFourInNdimOrder) {
  Results r;
  r.add(10, 1.2, 0.02).add(1, 1.0, 0.01).add(3, 1.2, 0.02).add(2, 1.1, 0.02).add(9, 1.2, 0.02).add(4, 1.2, 0.02);
  const ConvergenceVerdict v = judgeConvergence(r.list, 20000);
  EXPECT_EQ(v.compared, (std::vector<int>{3, 4, 9, 10}));
  ASSERT_TRUE(v.value.has_value());
  EXPECT_NEAR(*v.value, 1.2, 1e-12);
  EXPECT_NEAR(*v.eckmannRuelleLimit, 2.0 * std::log10(20000.0), 1e-12);
}

TEST(ReportConvergence, SegmentsGiveTheErrorOfTheMeanAndOfTheTrend) {
  // Each segment is offset as a whole (errors shared by the dimensions),
  // so the mean's statistical error is that of the offsets, not smaller.
  Results r;
  const std::vector<double> offsets{-0.1, 0.0, 0.1, 0.0};
  for (int m = 7; m <= 10; ++m) {
    std::vector<double> segments;
    for (double o : offsets) segments.push_back(2.0 + o);
    r.add(m, 2.0, 0.0, segments);
  }
  const ConvergenceVerdict v = judgeConvergence(r.list, 20000);
  EXPECT_TRUE(v.converged()) << convergenceStatement(v);
  EXPECT_NEAR(v.uncertainty, std::sqrt(0.02 / 3.0) / 2.0, 1e-9);
  EXPECT_NEAR(v.trend, 0.0, 1e-12);
}

TEST(ReportConvergence, AnEstimateWhoseSlopesChangeBelowItsRegionIsNoLimit) {
  // Level values with no trend, but at NDIM 9 the slopes below the region
  // stand at 2.80 against a plateau of 2.45: the plateau is not the small-r
  // limit, whatever the error bar says.
  Results r;
  r.add(7, 2.46, 0.3).add(8, 2.44, 0.3).add(9, 2.45, 0.3).add(10, 2.45, 0.3);
  DimensionEstimate& e9 = r.store[2];
  e9.smallerScales = 0.35;
  e9.changingBelow = true;
  const ConvergenceVerdict v = judgeConvergence(r.list, 20000);
  EXPECT_EQ(v.kind, Kind::changingBelow);
  EXPECT_EQ(convergenceStatement(v),
            "not converged: at NDIM 9 the local slopes still change below the scaling region (2.800 just below it "
            "against D = 2.450), so the plateau is not yet the small-r limit (D = 2.450 +- 0.300 over NDIM 7 to "
            "10).");
}

TEST(ReportConvergence, Sentences) {
  Results level;
  level.add(7, 1.21, 0.02).add(8, 1.21, 0.02).add(9, 1.21, 0.02).add(10, 1.21, 0.02);
  EXPECT_EQ(convergenceStatement(judgeConvergence(level.list, 20000)),
            "converged: NDIM 7 to 10 give D = 1.210 +- 0.020 with no significant trend (+0.000 +- 0.009 per "
            "dimension).");
  Results rising;
  rising.add(8, 1.35, 0.03).add(9, 1.49, 0.03).add(10, 1.63, 0.03);
  EXPECT_EQ(convergenceStatement(judgeConvergence(rising.list, 20000)),
            "not converged: over NDIM 8 to 10 D still changes with the embedding dimension (+0.140 +- 0.021 per "
            "dimension; D = 1.490 +- 0.030).");
}

}  // namespace
}  // namespace corrsum::report
