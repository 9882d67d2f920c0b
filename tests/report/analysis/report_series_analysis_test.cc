// The rules that turn the analysis into a conclusion: the surrogate test's
// rank and p-value, and when the data can and cannot tell; the surrogates
// the test counts, whatever the threads.
#include "report/analysis/series_analysis.h"

#include "tests/reference_systems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "report/analysis/surrogates.h"
#include "report/formats/report_json.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

TEST(ReportSeriesAnalysis, RankAndPValueOfTheSurrogateTest) {
  struct Case {
    const char* name;
    double data;
    std::vector<std::optional<double>> surrogates;
    int rank;
    double p;
    bool significant;
    std::vector<bool> lowerBounds = {};
  };
  const std::vector<std::optional<double>> nineteenAbove(19, 3.0);
  std::vector<std::optional<double>> oneTied = nineteenAbove;
  oneTied[4] = 1.2;
  std::vector<std::optional<double>> oneWithout = nineteenAbove;
  oneWithout[0] = std::nullopt;
  const Case cases[] = {
      {"19 above", 1.2, nineteenAbove, 1, 0.05, true},
      // A tie counts against the data.
      {"one of 19 tied", 1.2, oneTied, 2, 0.10, false},
      // A surrogate that cannot be placed counts against the data too.
      {"one of 19 without a value", 1.2, oneWithout, 2, 0.10, false},
      // Too few surrogates can never reach 5 %, however clear the data.
      {"1 above", 1.2, {3.0}, 1, 0.5, false},
      {"5 above", 1.2, {3.0, 3.0, 3.0, 3.0, 3.0}, 1, 1.0 / 6.0, false},
      {"all below", 5.0, {3.0, 3.0, 3.0}, 4, 1.0, false},
      // A lower bound of an unbounded slope lies above the data, however
      // low the bound (a count that stopped at --max-scale); a plain value
      // beside it still ranks by itself.
      {"19 lower bounds below", 1.2, std::vector<std::optional<double>>(19, 0.25), 1, 0.05, true,
       std::vector<bool>(19, true)},
      {"a bound and a value below", 1.2, {0.25, 0.25, 3.0, 3.0}, 2, 0.4, false, {true, false, false, false}},
  };
  for (const Case& c : cases) {
    SurrogateTest test;
    test.count = static_cast<int>(c.surrogates.size());
    test.data = c.data;
    test.statistics = c.surrogates;
    test.lowerBounds = c.lowerBounds;
    rankSurrogates(test);
    EXPECT_EQ(test.rank, c.rank) << c.name;
    ASSERT_TRUE(test.pValue.has_value()) << c.name;
    EXPECT_DOUBLE_EQ(*test.pValue, c.p) << c.name;
    EXPECT_EQ(test.significant, c.significant) << c.name;
  }
  SurrogateTest noData;
  noData.count = 19;
  noData.statistics = nineteenAbove;
  rankSurrogates(noData);
  EXPECT_FALSE(noData.pValue.has_value());
  EXPECT_FALSE(noData.significant);
}

// The statistic of one curve over [lo, hi] = [-3, -1]: the mean slope where
// the curve has a pair as close as lo; without one, the lower bound from
// half a pair at lo up to the test's reach (hi + ln kSparseReach), which a
// count up to kRestrictedScaleMargin beyond hi holds; without a pair even
// there, 0 (and no rows at all, 0 too). A line of slope 2 through (0, 0),
// 1e6 pairs, starting at different scales.
TEST(ReportSeriesAnalysis, TheStatisticOfASparseCurveIsReadAtTheReach) {
  const double lo = -3.0, hi = -1.0;
  const double reach = hi + std::log(kSparseReach);
  const double halfPair = std::log(0.5 / 1e6);
  struct Case {
    const char* name;
    double firstLnR;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {"a pair at lo: the slope", -4.0, 2.0, 1e-9},
      {"none at lo, some at the reach: the bound up to it", -2.0, (2.0 * reach - halfPair) / (reach - lo), 1e-9},
      {"none at the reach: 0", reach + 0.01, 0.0, 1e-12},
      {"no pair counted: 0", 1.0, 0.0, 1e-12},
  };
  for (const Case& c : cases) {
    CurveAnalysis curve;
    curve.ndim = 4;
    curve.pairs = 1e6;
    for (double x = c.firstLnR; x <= 0.0; x += 0.005) curve.points.push_back({x, 2.0 * x});
    const int compared[] = {4};
    const std::optional<double> statistic = surrogateStatistic(std::span(&curve, 1), compared, lo, hi);
    ASSERT_TRUE(statistic) << c.name;
    EXPECT_NEAR(*statistic, c.expected, c.tolerance) << c.name;
    EXPECT_EQ(unboundedOver(std::span(&curve, 1), compared, lo), c.firstLnR > lo) << c.name;
  }
}

// The plan before counting: all pairs without a maximum scale; with one,
// every pass weighed as the data's pass up to it, which on 3000 Henon
// values up to r = 0.05 is a small part of all pairs.
TEST(ReportSeriesAnalysis, ThePlanWeighsThePassesAsTheDataPassUpToTheMaxScale) {
  const std::vector<float> values = testing::henonX(3000);
  SeriesOptions options;
  options.delay = 1;
  options.dims = Dimensions::between(1, 6);
  options.theiler = 1;
  const std::int64_t all = pairsToCount(3000, options);
  EXPECT_EQ(plannedPairs(values, options), all);
  options.maxScale = 0.05;
  const std::int64_t data = pairsOfPass(3000, 1, options.dims, 1);
  const double share =
      static_cast<double>(CurveCounter::passCost(values, 1, options.dims, 1, 0.05)) / static_cast<double>(data);
  EXPECT_LT(share, 0.2);
  EXPECT_NEAR(static_cast<double>(plannedPairs(values, options)), share * static_cast<double>(all), 1.0);
}

TEST(ReportSeriesAnalysis, TheSurrogatesAreTheSeedsAndIndicesWhateverTheThreads) {
  const std::vector<float> series = testing::henonX(2000);
  SeriesOptions options;
  options.dims = Dimensions::between(1, 4);
  options.surrogates = 5;
  options.seed = 9;
  // The test counts surrogate k of the seed, asked for in order.
  std::vector<std::uint64_t> asked;
  std::vector<std::vector<float>> handed;
  options.takeSurrogates = [&](std::span<const std::uint64_t> indices, const SeriesOptions::SurrogateDraw& draw) {
    asked.insert(asked.end(), indices.begin(), indices.end());
    std::vector<std::vector<float>> drawn = draw(indices);
    handed.insert(handed.end(), drawn.begin(), drawn.end());
    return drawn;
  };
  std::string json;
  {
    CurveCounter engine(1);
    options.threads = 1;
    const SeriesAnalysis a = analyseSeries(series, options, engine);
    ASSERT_TRUE(a.surrogates.has_value());
    ASSERT_EQ(a.surrogates->statistics.size(), 5u);
    json = reportJson(a);
  }
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
  const IaaftGenerator iaaft(series);
  ASSERT_EQ(handed.size(), 5u);
  for (std::size_t k = 0; k < handed.size(); ++k) EXPECT_EQ(handed[k], iaaft.surrogate(9, k)) << k;
  // Without the hook, on 2 or 3 threads for drawing and counting: the
  // same report byte for byte.
  options.takeSurrogates = nullptr;
  for (int threads : {2, 3}) {
    CurveCounter engine(threads);
    options.threads = threads;
    EXPECT_EQ(reportJson(analyseSeries(series, options, engine)), json) << threads << " threads";
  }
}

// A Henon series with three gaps is analysed over its valid vectors: the
// map's D of about 1.2, low-dimensional against surrogates that keep the
// gaps in place; the checks read the present values, Cao's method is
// refused in words rather than computed over vectors spanning a gap.
TEST(ReportSeriesAnalysis, ASeriesWithGapsGivesTheDimensionOfItsPresentValues) {
  std::vector<float> series = testing::henonX(3000);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::size_t i = 500; i < 505; ++i) series[i] = nan;
  series[1400] = nan;
  for (std::size_t i = 2200; i < 2230; ++i) series[i] = nan;
  SeriesOptions options;
  options.dims = Dimensions::between(1, 8);
  options.threads = 2;
  const Outcome<int> check = checkSeries(series, options);
  ASSERT_TRUE(check) << check.why();
  EXPECT_EQ(*check, 1);
  options.theiler = *check;
  std::vector<std::vector<float>> handed;
  options.takeSurrogates = [&](std::span<const std::uint64_t> indices, const SeriesOptions::SurrogateDraw& draw) {
    std::vector<std::vector<float>> drawn = draw(indices);
    handed.insert(handed.end(), drawn.begin(), drawn.end());
    return drawn;
  };
  CurveCounter engine(2);
  const SeriesAnalysis a = analyseSeries(series, options, engine);
  ASSERT_TRUE(a.convergence.value.has_value());
  EXPECT_NEAR(*a.convergence.value, 1.2, 0.1);
  EXPECT_EQ(a.conclusion, Conclusion::lowDimensional);
  EXPECT_TRUE(a.stationarity.ok) << a.stationarity.note;
  ASSERT_TRUE(a.evidence.cao.has_value());
  EXPECT_EQ(a.evidence.cao->refusal, "Cao's method is not computed for a series with gaps (missing values)");
  ASSERT_EQ(handed.size(), 19u);
  for (const std::vector<float>& s : handed) {
    ASSERT_EQ(s.size(), series.size());
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(std::isnan(s[i]), std::isnan(series[i])) << i;
  }
  // Each curve's pairs are the valid ones.
  for (const CurveAnalysis& c : a.curves)
    EXPECT_EQ(c.pairs, static_cast<double>(validPairs(series, c.ndim, 1, 1))) << c.ndim;
}

// Gaps that leave the largest dimension no valid pair, or no value at all,
// are refused in words; the checks read the present values.
TEST(ReportSeriesAnalysis, GapsThatLeaveNothingToCountAreRefused) {
  std::vector<float> series = testing::henonX(400);
  for (std::size_t i = 3; i < series.size(); i += 4) series[i] = std::numeric_limits<float>::quiet_NaN();
  SeriesOptions options;
  options.dims = Dimensions::between(1, 3);
  options.theiler = 1;
  EXPECT_TRUE(checkSeries(series, options));
  options.dims = Dimensions::between(1, 4);
  EXPECT_EQ(checkSeries(series, options).why(),
            "the gaps leave no pair of delay vectors of NDIM 4 free of missing values with T = 1 more than the "
            "Theiler window of 1 apart: 0 vectors avoid every gap; use a smaller NDIM or delay");
  std::vector<float> flat(100, 2.5f);
  flat[10] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(checkSeries(flat, options).why(), "the series has no spread: all 99 present values are 2.5");
  EXPECT_EQ(checkSeries(std::vector<float>(30, std::numeric_limits<float>::quiet_NaN()), options).why(),
            "the series has no values, only gaps: all 30 are missing");
}

TEST(ReportSeriesAnalysis, TheConclusionSaysCannotTellWhenTheDataCannot) {
  using Kind = ConvergenceVerdict::Kind;
  ConvergenceVerdict converged;
  converged.kind = Kind::converged;
  converged.compared = {7, 8, 9, 10};
  converged.value = 1.2;
  converged.uncertainty = 0.03;
  const auto test = [](int count, int below) {
    SurrogateTest t;
    t.count = count;
    t.data = 1.2;
    for (int i = 0; i < count; ++i) t.statistics.push_back(i < below ? 1.0 : 3.0);
    rankSurrogates(t);
    return std::optional<SurrogateTest>(t);
  };
  // The same test formed over the fallback stretch of a series without a
  // common range, the data's mean slope there rising by `rise` per NDIM.
  const auto fallbackTest = [&](int count, int below, double rise = 0.45) {
    std::optional<SurrogateTest> t = test(count, below);
    t->fallback = true;
    t->low = -1.0;
    t->high = 0.5;
    t->rise = rise;
    return t;
  };
  StationarityCheck stationary, drifting;
  drifting.ok = false;
  drifting.note = "not stationary: the mean drifts (...)";
  CommonRange noise;
  noise.noiseLnR = -3.0;
  CommonRange everywhere;
  everywhere.noiseEverywhere = true;
  everywhere.reason = "the local slopes rise with NDIM";
  ConvergenceVerdict trend = converged;
  trend.kind = Kind::trend;
  trend.trend = 0.9;
  ConvergenceVerdict slowTrend = trend;
  slowTrend.trend = 0.1;
  ConvergenceVerdict noRange = converged;
  noRange.kind = Kind::noCommonRange;
  noRange.value.reset();
  noRange.rangeReason = "above the noise scale too little is left";

  struct Case {
    const char* name;
    const ConvergenceVerdict* convergence;
    std::optional<SurrogateTest> surrogates;
    const StationarityCheck* stationarity;
    const CommonRange* range;
    Conclusion conclusion;
    Reason reason;      ///< the finding that decided it
    const char* words;  ///< in the sentence
  };
  const Case cases[] = {
      {"converged, 19 surrogates above", &converged, test(19, 0), &stationary, &noise, Conclusion::lowDimensional, Reason::belowSurrogates,
       "above the noise scale ln r = -3.00"},
      {"converged, one surrogate below", &converged, test(19, 1), &stationary, nullptr,
       Conclusion::notLowDimensional, Reason::amongSurrogates, "p = 0.100"},
      {"converged, 5 surrogates", &converged, test(5, 0), &stationary, nullptr, Conclusion::undetermined, Reason::testTooSmall,
       "too small"},
      {"converged, no surrogates", &converged, std::nullopt, &stationary, nullptr, Conclusion::undetermined, Reason::notTested,
       "--surrogates 19"},
      {"drifting", &converged, test(19, 0), &drifting, nullptr, Conclusion::undetermined, Reason::notStationary, "not stationary"},
      {"noise at every scale", &noRange, test(19, 0), &stationary, &everywhere, Conclusion::notLowDimensional, Reason::noiseAtEveryScale,
       "rise with NDIM"},
      {"D rising like noise", &trend, test(19, 0), &stationary, nullptr, Conclusion::notLowDimensional, Reason::risesWithNdim,
       "rising with NDIM"},
      {"a plateau that settles slowly", &slowTrend, test(19, 0), &stationary, nullptr, Conclusion::undetermined, Reason::notConverged,
       "--theiler"},
      {"nothing above the noise", &noRange, std::nullopt, &stationary, &noise, Conclusion::undetermined, Reason::notConverged,
       "noise dominates below ln r = -3.00"},
      // Without a common range the test over the stretch every series has
      // still gives evidence against, never for.
      {"no range, data among 19 surrogates", &noRange, fallbackTest(19, 10), &stationary, &noise,
       Conclusion::notLowDimensional, Reason::likeLinearNoise, "indistinguishable from linear stochastic surrogates"},
      {"no range, data above all 19", &noRange, fallbackTest(19, 19), &stationary, &noise,
       Conclusion::notLowDimensional, Reason::likeLinearNoise, "ln r = -1.00 to 0.50"},
      {"no range, data below all 19", &noRange, fallbackTest(19, 0), &stationary, &noise,
       Conclusion::undetermined, Reason::notConverged, "below them, so not linear noise"},
      {"no range, data among 5 surrogates", &noRange, fallbackTest(5, 3), &stationary, &noise,
       Conclusion::undetermined, Reason::notConverged, "too small"},
      // A noisy sine: its surrogates are as periodic, the slope does not
      // grow with NDIM, and being among them proves nothing.
      {"no range, among 19 but flat in NDIM", &noRange, fallbackTest(19, 10, 0.02), &stationary, &noise,
       Conclusion::undetermined, Reason::notConverged, "cannot tell"},
      {"no range, among 19, rising just below noise's half", &noRange, fallbackTest(19, 10, 0.24), &stationary,
       &noise, Conclusion::undetermined, Reason::notConverged, "rises by only 0.24"},
      {"no range, drifting", &noRange, fallbackTest(19, 10), &drifting, &noise, Conclusion::undetermined, Reason::notStationary,
       "not stationary"},
      // A plateau that does not settle is no evidence either way, whatever
      // the test over its range says.
      {"a slowly settling plateau among the surrogates", &slowTrend, fallbackTest(19, 10), &stationary, nullptr,
       Conclusion::undetermined, Reason::notConverged, "--theiler"},
  };
  for (const Case& c : cases) {
    const Judgement got = conclude(*c.convergence, c.surrogates, c.stationarity, c.range, 3);
    EXPECT_EQ(conclusionName(got.conclusion), conclusionName(c.conclusion)) << c.name;
    EXPECT_EQ(static_cast<int>(got.reason), static_cast<int>(c.reason)) << c.name;
    const std::string sentence = verdictText(got, kCommandLineNames);
    const std::string prefix = got.conclusion == Conclusion::lowDimensional       ? "low-dimensional: "
                               : got.conclusion == Conclusion::notLowDimensional ? "not low-dimensional: "
                                                                                 : "undetermined: ";
    EXPECT_EQ(sentence.rfind(prefix, 0), 0u) << c.name << ": " << sentence;
    EXPECT_NE(sentence.find(c.words), std::string::npos) << c.name << ": " << sentence;
    // Another front end's names replace the command line's wherever the
    // sentence advises an option, and nowhere else.
    const std::string keywords = verdictText(got, OptionNames{"theiler=", "surrogates="});
    EXPECT_EQ(keywords.find("--"), std::string::npos) << c.name << ": " << keywords;
    std::string expected = sentence;
    for (const auto& [option, keyword] : {std::pair{"--theiler", "theiler="}, std::pair{"--surrogates ", "surrogates="}}) {
      for (std::size_t at = expected.find(option); at != std::string::npos; at = expected.find(option, at)) {
        expected.replace(at, std::string(option).size(), keyword);
      }
    }
    EXPECT_EQ(keywords, expected) << c.name;
  }
}

TEST(ReportSeriesAnalysis, TheFallbackStretchLiesAboveTheNoiseWhenAnyIsLeft) {
  struct Case {
    const char* name;
    std::optional<double> low, usableLow, usableHigh, noise;
    std::optional<std::pair<double, double>> want;
  };
  const Case cases[] = {
      {"a common range needs none", -1.0, -2.0, 1.0, std::nullopt, std::nullopt},
      {"no usable stretch", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"no noise: all of it", std::nullopt, -2.0, 1.0, std::nullopt, std::make_pair(-2.0, 1.0)},
      {"noise below the top: above it", std::nullopt, -2.0, 1.0, 0.5, std::make_pair(0.5, 1.0)},
      {"noise up to the top: all of it", std::nullopt, -2.0, 1.0, 1.0, std::make_pair(-2.0, 1.0)},
  };
  for (const Case& c : cases) {
    CommonRange r;
    r.low = c.low;
    if (c.low) r.high = *c.low + 1.0;
    r.usableLow = c.usableLow;
    r.usableHigh = c.usableHigh;
    r.noiseLnR = c.noise;
    EXPECT_EQ(fallbackTestRange(r), c.want) << c.name;
  }
}

// Counting the segments and surrogates only up to the scales the error
// bars and the test read gives the very numbers of counting them whole,
// the surrogates' lower bounds included.
TEST(ReportSeriesAnalysis, RestrictedCountsGiveTheWholeCountsNumbers) {
  struct Case {
    const char* name;
    std::vector<float> values;
    int delay;
  };
  const Case cases[] = {{"Henon", testing::henonX(3000), 1},
                        {"Henon, 20 % noise", testing::withNoise(testing::henonX(3000), 0.2), 1},
                        {"Lorenz", testing::lorenzX(3000), 3}};
  for (const Case& c : cases) {
    SeriesOptions options;
    options.delay = c.delay;
    options.dims = Dimensions::between(1, 6);
    options.surrogates = 3;
    options.seed = 7;
    CurveCounter engine(2);
    const SeriesAnalysis restricted = analyseSeries(c.values, options, engine);
    options.surrogateCurvesInFull = true;
    const SeriesAnalysis whole = analyseSeries(c.values, options, engine);
    EXPECT_EQ(verdictText(restricted.judgement, kCommandLineNames), verdictText(whole.judgement, kCommandLineNames)) << c.name;
    ASSERT_EQ(restricted.curves.size(), whole.curves.size());
    for (std::size_t d = 0; d < whole.curves.size(); ++d) {
      const std::optional<DimensionEstimate>& a = restricted.curves[d].estimate;
      const std::optional<DimensionEstimate>& b = whole.curves[d].estimate;
      ASSERT_EQ(a.has_value(), b.has_value()) << c.name;
      if (!a) continue;
      EXPECT_EQ(a->dimension, b->dimension) << c.name;
      EXPECT_EQ(a->uncertainty, b->uncertainty) << c.name << " NDIM " << whole.curves[d].ndim;
      ASSERT_EQ(a->segmentDimensions.size(), b->segmentDimensions.size());
      for (std::size_t k = 0; k < a->segmentDimensions.size(); ++k)
        EXPECT_TRUE(a->segmentDimensions[k] == b->segmentDimensions[k] ||
                    (std::isnan(a->segmentDimensions[k]) && std::isnan(b->segmentDimensions[k])))
            << c.name;
    }
    ASSERT_TRUE(restricted.surrogates && whole.surrogates) << c.name;
    ASSERT_EQ(restricted.surrogates->statistics.size(), whole.surrogates->statistics.size());
    for (std::size_t k = 0; k < whole.surrogates->statistics.size(); ++k)
      EXPECT_EQ(restricted.surrogates->statistics[k], whole.surrogates->statistics[k]) << c.name << " surrogate " << k;
    EXPECT_EQ(restricted.surrogates->lowerBounds, whole.surrogates->lowerBounds) << c.name;
    EXPECT_EQ(restricted.surrogates->pValue, whole.surrogates->pValue) << c.name;
  }
}

// Under --max-scale every pass bins only the distances up to R, so 20000
// Henon values with R = 0.1 (4 % of the range) are read below ln r = -3.5,
// where bins over the whole extent have too few rows, and give the
// attractor's D. Their IAAFT surrogates have no pair as close as the
// range's bottom in the compared dimensions, and a count that stops at R
// bounds their slopes only weakly (below the data's D): they still rank
// above the data.
TEST(ReportSeriesAnalysis, AMaxScaleReadsTheSmallScalesItsBinsResolve) {
  SeriesOptions options;
  options.delay = 1;
  options.dims = Dimensions::between(1, 10);
  options.maxScale = 0.1;
  CurveCounter engine(2);
  const SeriesAnalysis a = analyseSeries(testing::henonX(20000), options, engine);
  ASSERT_TRUE(a.range.low && a.range.high);
  EXPECT_LT(*a.range.low, -3.5);
  EXPECT_LT(*a.range.high, std::log(0.1));
  ASSERT_TRUE(a.convergence.value);
  EXPECT_NEAR(*a.convergence.value, 1.22, 0.1);
  ASSERT_TRUE(a.surrogates && a.surrogates->data);
  const SurrogateTest& test = *a.surrogates;
  ASSERT_EQ(test.lowerBounds.size(), 19u);
  EXPECT_EQ(std::count(test.lowerBounds.begin(), test.lowerBounds.end(), true), 19);
  EXPECT_LT(*std::min_element(test.statistics.begin(), test.statistics.end()), test.data);
  EXPECT_EQ(test.rank, 1);
  EXPECT_EQ(a.conclusion, Conclusion::lowDimensional);
  EXPECT_NE(verdictText(a.judgement, kCommandLineNames).find("every one a lower bound"), std::string::npos);
}

}  // namespace
}  // namespace corrsum::report
