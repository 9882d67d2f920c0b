// What the evidence beside the slopes may do to the conclusion (withhold
// one that rests on D, never make one), and the Takens-Theiler estimate
// from the data pass's own cells.
#include "report/analysis/embedding_evidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

using Kind = ConvergenceVerdict::Kind;

ConvergenceVerdict convergedAt(double d, double u) {
  ConvergenceVerdict v;
  v.kind = Kind::converged;
  v.compared = {3, 4, 5, 6};
  v.value = d;
  v.uncertainty = u;
  return v;
}

std::optional<SurrogateTest> surrogatesBelow(int below) {
  SurrogateTest t;
  t.count = 19;
  t.data = 1.2;
  for (int i = 0; i < 19; ++i) t.statistics.push_back(i < below ? 1.0 : 3.0);
  rankSurrogates(t);
  return t;
}

TakensAtDimension takensAt(int ndim, double d, double low, double high) {
  TakensAtDimension t;
  t.ndim = ndim;
  t.estimate.dimension = d;
  t.estimate.low = low;
  t.estimate.high = high;
  t.estimate.boundLow = t.estimate.boundHigh = d;
  return t;
}

CaoResult caoWith(bool stochastic, std::vector<std::optional<double>> e2) {
  CaoResult cao;
  cao.stochastic = stochastic;
  cao.e2 = std::move(e2);
  cao.e1 = std::vector<std::optional<double>>(cao.e2.size(), 1.0);
  return cao;
}

TEST(ReportEmbeddingEvidence, EvidenceWithholdsAConclusionThatRestsOnDButNeverMakesOne) {
  const ConvergenceVerdict henon = convergedAt(1.2, 0.03);
  const ConvergenceVerdict nearLimit = convergedAt(8.3, 0.3);
  ConvergenceVerdict aboveLimit = convergedAt(9.0, 0.3);
  aboveLimit.kind = Kind::eckmannRuelle;
  aboveLimit.eckmannRuelleLimit = 2.0 * std::log10(20000.0);
  ConvergenceVerdict trend = convergedAt(4.0, 0.3);
  trend.kind = Kind::trend;
  trend.trend = 0.9;
  StationarityCheck stationary;
  const CaoResult deterministic = caoWith(false, {0.01, 1.3, 1.3});
  const CaoResult stochastic = caoWith(true, {0.98, 1.01, 1.0});

  struct Case {
    const char* name;
    const ConvergenceVerdict* convergence;
    int surrogatesBelow;
    std::vector<TakensAtDimension> takens;
    long long length;
    const CaoResult* cao;
    Conclusion conclusion;
    const char* words;
  };
  const std::vector<TakensAtDimension> agreeing = {takensAt(5, 1.22, 1.15, 1.29), takensAt(6, 1.18, 1.1, 1.26)};
  const std::vector<TakensAtDimension> disagreeing = {takensAt(5, 1.6, 1.5, 1.7), takensAt(6, 1.7, 1.6, 1.8)};
  const Case cases[] = {
      {"all agree", &henon, 0, agreeing, 20000, &deterministic, Conclusion::lowDimensional,
       "; Cao's E2 departs from 1 (0.01 at m = 1): determinism."},
      {"the estimates disagree", &henon, 0, disagreeing, 20000, &deterministic, Conclusion::undetermined,
       "maximum-likelihood estimate 1.650 in [1.550, 1.750]"},
      // Disagreeing estimates withhold only low dimension.
      {"not low-dimensional, estimates disagree", &henon, 5, disagreeing, 20000, &stochastic,
       Conclusion::notLowDimensional, "disagrees with the slopes' D; Cao's E2 stays near 1 at every m"},
      // 2 log10 20000 = 8.60: 8.3 lies within half a dimension of it.
      {"near the Eckmann-Ruelle limit", &nearLimit, 0, {}, 20000, nullptr, Conclusion::undetermined,
       "D = 8.30 is near the limit 2 log10 N = 8.60 of 20000 points; 25119 points would put it clear"},
      {"near the limit, not low-dimensional", &nearLimit, 5, {}, 20000, nullptr, Conclusion::undetermined,
       "25119 points"},
      // Above the limit the slopes alone leave it open; the sentence gains
      // the points that would decide it.
      {"above the Eckmann-Ruelle limit", &aboveLimit, 0, {}, 20000, nullptr, Conclusion::undetermined,
       "more values would decide it; D = 9.00 is at or above the limit 2 log10 N = 8.60 of 20000 points; 56235 points"},
      {"clear of the limit with more points", &nearLimit, 0, {}, 30000, nullptr, Conclusion::lowDimensional,
       "significant at 5 %."},
      // E2 alone decides nothing: near 1 beside a significant test.
      {"stochastic E2 beside a significant test", &henon, 0, agreeing, 20000, &stochastic,
       Conclusion::lowDimensional, "; yet Cao's E2 stays near 1 at every m, as for stochastic data."},
      {"rising like noise, deterministic E2", &trend, 0, {}, 20000, &deterministic, Conclusion::notLowDimensional,
       "; though Cao's E2 departs from 1"},
  };
  for (const Case& c : cases) {
    EmbeddingEvidence evidence;
    evidence.takens = c.takens;
    evidence.takensComparison = compareTakens(*c.convergence, evidence.takens);
    evidence.eckmannRuelle = eckmannRuelleOf(*c.convergence, c.length);
    if (c.cao != nullptr) evidence.cao = *c.cao;
    const std::optional<SurrogateTest> test = surrogatesBelow(c.surrogatesBelow);
    const Judgement got = conclude(*c.convergence, test, &stationary, nullptr, 1, &evidence);
    EXPECT_EQ(conclusionName(got.conclusion), conclusionName(c.conclusion)) << c.name;
    // Without the evidence the slopes decide alone, as before.
    if (c.conclusion == Conclusion::undetermined && c.convergence->converged()) {
      const Judgement slopes = conclude(*c.convergence, test, &stationary, nullptr, 1);
      EXPECT_NE(slopes.conclusion, Conclusion::undetermined) << c.name;
      // The evidence that withheld it is the reason given.
      EXPECT_TRUE(got.reason == Reason::atEckmannRuelleLimit || got.reason == Reason::takensDisagrees) << c.name;
    }
    const std::string sentence = verdictText(got, OptionNames{"--theiler", "--surrogates "});
    EXPECT_NE(sentence.find(c.words), std::string::npos) << c.name << ": " << sentence;
    EXPECT_EQ(sentence.back(), '.') << c.name;
    EXPECT_EQ(sentence.find(".;"), std::string::npos) << c.name << ": " << sentence;
  }
}

TEST(ReportEmbeddingEvidence, EstimatesCompareByTheirIntervals) {
  struct Case {
    const char* name;
    double d, u;
    std::vector<TakensAtDimension> takens;
    std::optional<bool> disagrees;  ///< nothing: no comparison
  };
  TakensAtDimension refused = takensAt(6, 9.0, 9.0, 9.0);
  refused.estimate.refusal = "no cell";
  TakensAtDimension coarseCells = takensAt(6, 1.40, 1.35, 1.45);
  coarseCells.estimate.boundLow = 1.25;  // the cells reach down to the slopes' D
  const Case cases[] = {
      {"touching", 1.2, 0.1, {takensAt(6, 1.4, 1.3, 1.5)}, false},
      {"apart", 1.2, 0.05, {takensAt(6, 1.4, 1.3, 1.5)}, true},
      {"apart below", 1.2, 0.05, {takensAt(6, 1.0, 0.9, 1.1)}, true},
      // The ends are averaged over the dimensions: 1.25 .. 1.45.
      {"averaged", 1.2, 0.05, {takensAt(5, 1.3, 1.2, 1.4), takensAt(6, 1.4, 1.3, 1.5)}, false},
      {"the cells' bounds widen the interval", 1.2, 0.05, {coarseCells}, false},
      {"a refusal is left out", 1.2, 0.05, {takensAt(5, 1.2, 1.1, 1.3), refused}, false},
      {"only refusals", 1.2, 0.05, {refused}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<TakensComparison> got = compareTakens(convergedAt(c.d, c.u), c.takens);
    ASSERT_EQ(got.has_value(), c.disagrees.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->disagrees, *c.disagrees) << c.name;
    }
  }
  ConvergenceVerdict notConverged = convergedAt(1.2, 0.05);
  notConverged.kind = Kind::trend;
  EXPECT_FALSE(compareTakens(notConverged, std::vector<TakensAtDimension>{takensAt(6, 3.0, 2.9, 3.1)}));
}

// The estimate from the data pass's kept cells bounds the per-pair
// estimate of the same pairs, for each dimension of the pass: a wrong
// dimension's cells, a wrong scale or a wrong window would not.
TEST(ReportEmbeddingEvidence, TakensFromTheDataPassCellsBoundsThePerPairEstimate) {
  const std::vector<float> henon = testing::henonX(2000);
  const std::vector<int> dims = {1, 2, 3};
  const int theiler = 1;
  CurveCounter engine(2);
  EXPECT_FALSE(engine.takeLastCells());
  ASSERT_EQ(engine.curves(henon, 1, dims, theiler).size(), dims.size());
  const std::optional<PassCells> cells = engine.takeLastCells();
  ASSERT_TRUE(cells);
  EXPECT_FALSE(engine.takeLastCells()) << "handed over once";
  EXPECT_TRUE(std::isinf(cells->exactBelow));
  const double lnLow = std::log(0.03), lnHigh = std::log(0.2);
  const std::vector<TakensAtDimension> takens = takensOverRange(*cells, std::vector<int>{2, 3}, lnLow, lnHigh,
                                                                static_cast<long long>(henon.size()), 1);
  ASSERT_EQ(takens.size(), 2u);
  for (const TakensAtDimension& t : takens) {
    ASSERT_FALSE(t.estimate.refusal) << *t.estimate.refusal;
    const TakensEstimate perPair =
        takensFromPairs(henon, t.ndim, 1, theiler, t.estimate.rMin, t.estimate.rMax);
    ASSERT_FALSE(perPair.refusal);
    // The same pairs but for the few whose distance rounds across a cut-off
    // (the engine squares and scales in single precision).
    EXPECT_NEAR(perPair.pairs, t.estimate.pairs, 1e-3 * perPair.pairs) << "NDIM " << t.ndim;
    EXPECT_LE(t.estimate.boundLow, perPair.dimension) << "NDIM " << t.ndim;
    EXPECT_GE(t.estimate.boundHigh, perPair.dimension) << "NDIM " << t.ndim;
    EXPECT_NEAR(t.estimate.dimension, 1.21, 0.15) << "NDIM " << t.ndim;
  }
  // A dimension the pass did not count, and a range beyond what a
  // restricted pass counted, are refused rather than guessed.
  EXPECT_TRUE(takensOverRange(*cells, std::vector<int>{4}, lnLow, lnHigh, 2000, 1).front().estimate.refusal);
  ASSERT_EQ(engine.curvesBelow(henon, 1, dims, theiler, 0.1).size(), dims.size());
  const std::optional<PassCells> restricted = engine.takeLastCells();
  ASSERT_TRUE(restricted);
  EXPECT_EQ(restricted->exactBelow, 0.1);
  EXPECT_TRUE(takensOverRange(*restricted, std::vector<int>{2}, lnLow, lnHigh, 2000, 1).front().estimate.refusal);
}

}  // namespace
}  // namespace corrsum::report
