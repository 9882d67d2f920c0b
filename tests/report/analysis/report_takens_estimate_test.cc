// The maximum-likelihood dimension: its formula and lower cut-off on
// distances of a known law, sets of known dimension, and the bounds that
// the engine's distance cells put on it against the per-pair estimate.
#include "report/analysis/takens_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/distance_cells.h"
#include "engine/distance_scale.h"
#include "report/analysis/series_curves.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

TEST(ReportTakensEstimate, TheWorkedExample) {
  // Distances 0.5, 0.25, 0.125 below r_max = 1: mean ln(r_max / d) = 2 ln 2.
  const TakensEstimate e = takensFromMoments(3, 2.0 * std::log(2.0), 10, 0.0, 1.0);
  ASSERT_FALSE(e.refusal);
  EXPECT_NEAR(e.dimension, 3.0 / (6.0 * std::log(2.0)), 1e-12);
  EXPECT_EQ(e.effectivePairs, 3.0);
  EXPECT_EQ(e.low, 0.0);
  EXPECT_NEAR(e.high, e.dimension * (1.0 + 1.959963984540054 / std::sqrt(3.0)), 1e-12);
  // Beyond the vectors, the vectors count: 10000 pairs among 100 vectors.
  const TakensEstimate many = takensFromMoments(10000, 0.5, 100, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(many.dimension, 2.0);
  EXPECT_EQ(many.effectivePairs, 100.0);
  EXPECT_NEAR(many.high - many.low, 2.0 * 2.0 * 1.959963984540054 / 10.0, 1e-12);
}

TEST(ReportTakensEstimate, TheLowerCutOffIsAccountedFor) {
  // Distances at the quantiles of the law C(r) ~ r^D on [r_min, r_max):
  // the root recovers D; Takens' formula, blind to r_min, would not.
  for (const double d : {0.8, 2.5, 6.0}) {
    const double rMin = 0.1, rMax = 0.5;
    const int n = 20000;
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      const double u = (k + 0.5) / n;
      const double r = std::pow(std::pow(rMin, d) + u * (std::pow(rMax, d) - std::pow(rMin, d)), 1.0 / d);
      sum += std::log(rMax / r);
    }
    const TakensEstimate e = takensFromMoments(n, sum / n, n, rMin, rMax);
    EXPECT_NEAR(e.dimension, d, 1e-3 * d) << d;
    // Where (r_min / r_max)^D is not negligible (0.28 and 0.018; 6e-5 for
    // D = 6).
    if (d < 3.0) {
      const TakensEstimate blind = takensFromMoments(n, sum / n, n, 0.0, rMax);
      EXPECT_GT(blind.dimension - d, 0.01) << d;
    }
  }
  // Distances spread evenly in ln d over [r_min, r_max) are D = 0.
  EXPECT_EQ(takensFromMoments(100, 0.5 * std::log(10.0), 100, 0.1, 1.0).dimension, 0.0);
}

TEST(ReportTakensEstimate, SetsOfKnownDimension) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int dim, theiler;
    double rMax, expected, tolerance;
  };
  const Case cases[] = {
      // Uniform noise embedded in 2 and 3 dimensions fills the square and
      // the cube (the edges bend C(r) down by a few % at these r).
      {"uniform square", testing::whiteNoise(3000), 2, 0, 0.05, 2.0, 0.1},
      {"uniform cube", testing::whiteNoise(3000), 3, 0, 0.1, 3.0, 0.15},
      // Henon: D2 = 1.21 (Grassberger and Procaccia 1983).
      {"Henon", testing::henonX(3000), 2, 1, 0.05, 1.21, 0.05},
  };
  for (const Case& c : cases) {
    const TakensEstimate e = takensFromPairs(c.series, c.dim, 1, c.theiler, 0.0, c.rMax);
    ASSERT_FALSE(e.refusal) << c.name;
    EXPECT_NEAR(e.dimension, c.expected, c.tolerance) << c.name;
    EXPECT_LE(e.low, c.expected) << c.name;
    EXPECT_GE(e.high, c.expected) << c.name;
    EXPECT_EQ(e.effectivePairs, 3001.0 - c.dim) << c.name;
  }
}

TEST(ReportTakensEstimate, CellEdgesAreTheEnginesCells) {
  for (std::int32_t c = 0; c < kBeyondScaleCell; ++c) {
    const CellEdges edges = cellEdges(c);
    ASSERT_EQ(cellOfScaled(edges.low), c) << c;
    ASSERT_EQ(cellOfScaled(std::nextafter(edges.high, 0.0)), c) << c;
    ASSERT_EQ(cellOfScaled(edges.high), c + 1) << c;
  }
  EXPECT_EQ(cellEdges(1923).low, 12300.0);
  EXPECT_EQ(cellEdges(1923).high, 12400.0);
}

TEST(ReportTakensEstimate, CellsBoundThePerPairEstimateOfTheSamePairs) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int dim;
    double rMin, rMax;
  };
  const Case cases[] = {
      {"Henon, NDIM 2", testing::henonX(2000), 2, 0.0, 0.1},
      {"Henon, NDIM 2, with r_min", testing::henonX(2000), 2, 0.01, 0.1},
      {"Lorenz x, NDIM 3", testing::lorenzX(2000), 3, 0.0, 3.0},
      {"white noise, NDIM 4", testing::whiteNoise(2000), 4, 0.0, 0.2},
  };
  CurveCounter engine(2);
  for (const Case& c : cases) {
    const int theiler = 1;
    const std::vector<int> dims{c.dim};
    const auto cells = engine.cellCounts(c.series, 1, dims, theiler, 0, 1);
    ASSERT_TRUE(cells.has_value());
    const float rat = prepareScale(extremesOf(c.series), c.dim, 0).rat;
    // The engine pairs the vectors 1 .. n - (m - 1) T - 1 (the last one
    // never takes part): the per-pair estimate of the series without its
    // last value pairs the same ones.
    const double vectors = static_cast<double>(c.series.size()) - c.dim;
    const std::vector<float> paired(c.series.begin(), c.series.end() - 1);
    const TakensEstimate fromCells = takensFromCells(*cells, rat, vectors, c.rMin, c.rMax);
    ASSERT_FALSE(fromCells.refusal) << c.name << ": " << *fromCells.refusal;
    // The cut-offs move onto cell edges, inwards.
    EXPECT_LE(fromCells.rMax, c.rMax) << c.name;
    EXPECT_GT(fromCells.rMax, 0.95 * c.rMax) << c.name;
    EXPECT_GE(fromCells.rMin, c.rMin) << c.name;
    const TakensEstimate perPair = takensFromPairs(paired, c.dim, 1, theiler, fromCells.rMin, fromCells.rMax);
    ASSERT_FALSE(perPair.refusal) << c.name;
    EXPECT_EQ(perPair.pairs, fromCells.pairs) << c.name;
    EXPECT_LE(fromCells.boundLow, perPair.dimension) << c.name;
    EXPECT_GE(fromCells.boundHigh, perPair.dimension) << c.name;
    EXPECT_LE(fromCells.boundLow, fromCells.dimension) << c.name;
    EXPECT_GE(fromCells.boundHigh, fromCells.dimension) << c.name;
    // The cells are fine where the pairs are: the bounds lie close.
    EXPECT_LT(fromCells.boundHigh - fromCells.boundLow, 0.05 * perPair.dimension) << c.name;
  }
}

TEST(ReportTakensEstimate, NothingToEstimateIsRefusedInWords) {
  EXPECT_EQ(takensFromMoments(0, 0.0, 10, 0.0, 1.0).refusal, "no pair lies between r = 0.000000 and 1.000000");
  const std::vector<float> spread{0.0f, 1.0f, 5.0f, 9.0f};
  EXPECT_TRUE(takensFromPairs(spread, 1, 1, 0, 0.0, 0.5).refusal.has_value());
  EXPECT_TRUE(takensFromPairs(spread, 1, 1, 0, 0.5, 0.5).refusal.has_value());
  std::vector<std::int64_t> cells(kDistanceCells, 0);
  EXPECT_EQ(takensFromCells(cells, 1e6f, 10, 0.0, 1e-4).refusal,
            "no whole distance cell lies between r = 0.000000 and 0.000100");
  EXPECT_EQ(takensFromCells(cells, 1e6f, 10, 0.0, 0.5).refusal, "no pair lies between r = 0.001000 and 0.500000");
  EXPECT_TRUE(takensFromCells(std::vector<std::int64_t>(10), 1e6f, 10, 0.0, 0.5).refusal.has_value());
}

}  // namespace
}  // namespace corrsum::report
