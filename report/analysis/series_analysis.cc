#include "report/analysis/series_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/fast_pair_counter.h"
#include "engine/pair_counter.h"
#include "report/analysis/least_squares.h"
#include "report/analysis/number_text.h"
#include "report/analysis/surrogates.h"

namespace corrsum::report {
namespace {

// A value as %g writes it: "1.5", "3e+38".
std::string shortText(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}

std::vector<CurveAnalysis> analyseCurves(const std::vector<SeriesCurve>& curves, const AnalysisOptions& options) {
  std::vector<CurveAnalysis> out;
  for (const SeriesCurve& c : curves) {
    CurveAnalysis a = analyseCurve(c.points(), static_cast<double>(c.pairs), options);
    a.ndim = c.ndim;
    if (c.pairs == 0) a.note = "no pairs: the series is too short for this dimension and delay";
    out.push_back(std::move(a));
  }
  return out;
}

// ln C at ln r = x, linear between the curve's points; above its top the
// top's, below its bottom (no pair that close) half a pair, which bounds
// the curve's C there from above.
double lnCAt(const CurveAnalysis& curve, double x) {
  const std::vector<CurvePoint>& p = curve.points;
  const double halfPair = std::log(0.5 / std::max(curve.pairs, 1.0));
  if (p.empty()) return halfPair;
  if (x < p.front().lnR) return std::min(halfPair, p.front().lnC);
  if (x >= p.back().lnR) return p.back().lnC;
  const auto above = std::upper_bound(p.begin(), p.end(), x, [](double v, const CurvePoint& q) { return v < q.lnR; });
  const CurvePoint& b = *above;
  const CurvePoint& a = *(above - 1);
  return a.lnC + (x - a.lnR) / (b.lnR - a.lnR) * (b.lnC - a.lnC);
}


}  // namespace

std::optional<double> surrogateStatistic(std::span<const CurveAnalysis> curves, std::span<const int> compared,
                                         double lo, double hi) {
  if (compared.empty() || !(hi > lo)) return std::nullopt;
  double sum = 0.0;
  for (int m : compared) {
    const auto found = std::find_if(curves.begin(), curves.end(), [&](const CurveAnalysis& c) { return c.ndim == m; });
    if (found == curves.end()) return std::nullopt;
    const std::vector<CurvePoint>& p = found->points;
    if (!p.empty() && p.front().lnR <= lo) {
      sum += (lnCAt(*found, hi) - lnCAt(*found, lo)) / (hi - lo);
      continue;
    }
    // No pair as close as lo: C(lo) is below half a pair, so the mean
    // slope from lo up to any higher scale is at least this. It is read at
    // the test's reach, just above hi, which a count up to beyond the
    // stretch holds; a curve without a pair even there bounds it by 0.
    const double reach = hi + std::log(kSparseReach);
    sum += (lnCAt(*found, reach) - lnCAt(*found, lo)) / (reach - lo);
  }
  return sum / static_cast<double>(compared.size());
}

bool unboundedOver(std::span<const CurveAnalysis> curves, std::span<const int> compared, double lo) {
  for (int m : compared) {
    const auto found = std::find_if(curves.begin(), curves.end(), [&](const CurveAnalysis& c) { return c.ndim == m; });
    if (found != curves.end() && (found->points.empty() || found->points.front().lnR > lo)) return true;
  }
  return false;
}

void rankSurrogates(SurrogateTest& test) {
  test.rank = 0;
  test.pValue.reset();
  test.significant = false;
  if (!test.data || test.count <= 0) return;
  int atOrBelow = 0;
  for (std::size_t k = 0; k < test.statistics.size(); ++k) {
    const std::optional<double>& s = test.statistics[k];
    // A surrogate without a value cannot be placed; it counts against the
    // data, never for it. One whose mean slope is unbounded lies above.
    const bool unbounded = k < test.lowerBounds.size() && test.lowerBounds[k];
    if (!s || (*s <= *test.data && !unbounded)) ++atOrBelow;
  }
  test.rank = 1 + atOrBelow;
  test.pValue = static_cast<double>(test.rank) / static_cast<double>(test.count + 1);
  test.significant = reachesSignificance(*test.pValue);
}

std::optional<std::pair<double, double>> fallbackTestRange(const CommonRange& range) {
  if (range.low || !range.usableLow || !range.usableHigh || !(*range.usableHigh > *range.usableLow)) {
    return std::nullopt;
  }
  // Above the noise scale the curves of a noisy deterministic series differ
  // most from its surrogates; below it both count the noise.
  if (range.noiseLnR && *range.noiseLnR < *range.usableHigh) {
    return std::make_pair(std::max(*range.noiseLnR, *range.usableLow), *range.usableHigh);
  }
  return std::make_pair(*range.usableLow, *range.usableHigh);
}

std::int64_t pairsToCount(long long length, const SeriesOptions& options) {
  const Dimensions& dims = options.dims;
  const std::vector<int> top = topDimensions(dims);
  const int w = options.theiler.value_or(1);
  std::int64_t total = pairsOfPass(length, options.delay, dims, w) +
                       pairsOfPass(length, options.delay, top, w) * std::max(options.surrogates, 0);
  total += kSegments * pairsOfPass(length / kSegments, options.delay, dims, w);
  return total;
}

std::int64_t plannedPairs(std::span<const float> values, const SeriesOptions& options) {
  const auto length = static_cast<long long>(values.size());
  const std::int64_t total = pairsToCount(length, options);
  if (!options.maxScale) return total;
  const int w = options.theiler.value_or(1);
  const std::int64_t data = pairsOfPass(length, options.delay, options.dims, w);
  if (data <= 0) return total;
  const std::int64_t cost = CurveCounter::passCost(values, options.delay, options.dims, w, *options.maxScale);
  return std::llround(static_cast<double>(total) * std::min(1.0, static_cast<double>(cost) / static_cast<double>(data)));
}

Outcome<int> checkSeries(std::span<const float> values, const SeriesOptions& options) {
  if (values.empty()) return Failed{"the series is empty"};
  if (std::optional<std::string> refusal = CurveCounter::refusal(values.size())) return Failed{std::move(*refusal)};
  // Gaps (NaN) are missing values: the checks read the present ones.
  const bool gaps = hasGaps(values);
  const auto present = static_cast<std::size_t>(
      std::count_if(values.begin(), values.end(), [](float v) { return !std::isnan(v); }));
  if (present == 0) {
    return Failed{"the series has no values, only gaps: all " + std::to_string(values.size()) + " are missing"};
  }
  // A series that does not vary, or whose spread single precision cannot
  // hold, has no distance scale: say so rather than describe its curves.
  const auto [lowest, highest] = presentExtremes(values);
  if (lowest == highest) {
    return Failed{"the series has no spread: all " + std::to_string(present) + (gaps ? " present" : "") +
                  " values are " + shortText(lowest)};
  }
  if (!std::isfinite(highest - lowest)) {
    return Failed{"the values run from " + shortText(lowest) + " to " + shortText(highest) +
                  ": their differences overflow the distance scale (single precision)"};
  }
  const int theiler = theilerWindowOf(values, options.theiler);
  if (options.dims.empty()) return Failed{"no embedding dimension to analyse"};
  const int largest = options.dims.largest();
  if (lastPairedVector(static_cast<std::int32_t>(values.size()), largest, options.delay) < 2 + theiler) {
    return Failed{std::to_string(values.size()) + " values are too few for NDIM " + std::to_string(largest) +
                  " with T = " + std::to_string(options.delay) +
                  (theiler > 0 ? " and a Theiler window of " + std::to_string(theiler) : std::string())};
  }
  if (gaps) {
    if (std::optional<std::string> refusal = gapRefusal(values, largest, options.delay, theiler))
      return Failed{std::move(*refusal)};
  }
  return theiler;
}

namespace {

// The analysed curves of one surrogate in the compared dimensions: counted
// only up to kRestrictedScaleMargin beyond the test's stretch, which holds
// every row its statistic reads (see surrogateStatistic), or whole when the
// curves are wanted in full; none without a stretch to test over, unless
// they are wanted in full; nothing when the count was cancelled.
std::optional<std::vector<CurveAnalysis>> surrogateCurves(std::span<const float> surrogate,
                                                          const SeriesOptions& options, const SurrogateTest& test,
                                                          std::span<const int> compared, int w, CurveCounter& engine,
                                                          CountProgress* progress) {
  if (!options.surrogateCurvesInFull && !test.low) return std::vector<CurveAnalysis>{};
  const double counted = options.maxScale.value_or(INFINITY);
  const double scale =
      options.surrogateCurvesInFull ? counted : std::min(counted, std::exp(*test.high) * kRestrictedScaleMargin);
  const std::vector<SeriesCurve> curves =
      engine.curvesBelow(surrogate, options.delay, compared, w, scale, progress, counted);
  if (curves.size() != compared.size()) return std::nullopt;
  return analyseCurves(curves, options.analysis);
}

// The test against options.surrogates IAAFT surrogates of `values`, over
// the data's common range or, without one, the fallback stretch; nothing
// when a count was cancelled.
std::optional<SurrogateTest> testAgainstSurrogates(std::span<const float> values, const SeriesOptions& options,
                                                   const SeriesAnalysis& result, std::span<const int> compared,
                                                   CurveCounter& engine, CountProgress* progress,
                                                   AnalysisStage* stage) {
  const int w = result.theiler;
  SurrogateTest test;
  test.count = options.surrogates;
  if (result.range.low) {
    test.low = result.range.low;
    test.high = result.range.high;
  } else if (const auto fallback = fallbackTestRange(result.range)) {
    test.low = fallback->first;
    test.high = fallback->second;
    test.fallback = true;
    // The mean slope over the whole usable stretch per compared
    // dimension, and its least-squares rise with NDIM.
    std::vector<double> ndims, perDim;
    for (int m : compared) {
      const int one[] = {m};
      ndims.push_back(m);
      perDim.push_back(
          surrogateStatistic(result.curves, one, *result.range.usableLow, *result.range.usableHigh).value_or(NAN));
    }
    const LineFit fit = fitLine(ndims, perDim);
    if (fit.spreadX > 0.0 && std::isfinite(fit.slope)) test.rise = fit.slope;
  }
  if (test.low) test.data = surrogateStatistic(result.curves, compared, *test.low, *test.high);
  IaaftGenerator iaaft(values);
  const int threads = options.threads > 0 ? options.threads : availableCores();
  const std::size_t total = static_cast<std::size_t>(options.surrogates);
  const std::size_t round = std::min(
      total, std::max(static_cast<std::size_t>(threads), kSurrogateRoundValues / std::max<std::size_t>(values.size(), 1)));
  const std::atomic<bool>* cancel = progress ? &progress->pass.cancel : nullptr;
  const SeriesOptions::SurrogateDraw draw = [&](std::span<const std::uint64_t> indices) {
    return iaaft.surrogates(options.seed, indices, threads, cancel);
  };
  std::vector<std::uint64_t> indices;
  for (std::size_t first = 0; first < total; first += round) {
    if (stage) stage->set(AnalysisStage::kSurrogates, static_cast<int>(first) + 1, options.surrogates);
    indices.clear();
    for (std::size_t k = first; k < std::min(total, first + round); ++k) indices.push_back(k);
    // Drawing the surrogates of a long series takes a while; a count
    // cancelled meanwhile would not start.
    const std::vector<std::vector<float>> drawn = options.takeSurrogates ? options.takeSurrogates(indices, draw) : draw(indices);
    if ((cancel && cancel->load()) || drawn.size() != indices.size()) return std::nullopt;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (stage) stage->set(AnalysisStage::kSurrogates, static_cast<int>(first + i) + 1, options.surrogates);
      std::optional<std::vector<CurveAnalysis>> counted =
          surrogateCurves(drawn[i], options, test, compared, w, engine, progress);
      if (!counted) return std::nullopt;
      // The surrogates left cost about what this one did.
      if (progress) {
        progress->plannedPairs = progress->pairsDone.load() +
                                 static_cast<std::int64_t>(total - first - i - 1) * engine.lastPassCost();
      }
      std::vector<CurveAnalysis> curves = std::move(*counted);
      test.statistics.push_back(test.low ? surrogateStatistic(curves, compared, *test.low, *test.high)
                                         : std::nullopt);
      test.lowerBounds.push_back(test.low && test.statistics.back() && unboundedOver(curves, compared, *test.low));
      test.curves.push_back(std::move(curves));
    }
  }
  rankSurrogates(test);
  return test;
}

}  // namespace

SeriesAnalysis analyseSeries(std::span<const float> values, const SeriesOptions& options, CurveCounter& engine,
                             CountProgress* progress, AnalysisStage* stage) {
  SeriesAnalysis result;
  result.length = static_cast<long long>(values.size());
  result.delay = options.delay;
  result.theiler = theilerWindowOf(values, options.theiler);
  const int w = result.theiler;
  const Dimensions& dims = options.dims;
  // A cancelled count gives no curves; every later count would be
  // cancelled too, so the analysis ends at the first one.
  const auto cancelled = [&result] {
    result.judgement.reason = Reason::cancelled;
    return result;
  };
  result.maxScale = options.maxScale;
  // Under --max-scale every pass bins its distances up to R alone, so the
  // curves reach the small scales that a long record resolves.
  const double countedScale = options.maxScale.value_or(INFINITY);
  const std::vector<SeriesCurve> counted =
      engine.curvesBelow(values, options.delay, dims, w, countedScale, progress, countedScale);
  if (counted.size() != dims.size()) return cancelled();
  const std::optional<PassCells> dataCells = engine.takeLastCells();
  result.curves = analyseCurves(counted, options.analysis);
  if (progress) {
    // A data pass counted up to a scale tells what the later passes, up to
    // the same scale, will cost: in the same proportion to all pairs.
    const double dataShare = static_cast<double>(engine.lastPassCost()) /
                             static_cast<double>(std::max<std::int64_t>(pairsOfPass(result.length, options.delay, dims, w), 1));
    progress->plannedPairs =
        progress->pairsDone.load() +
        static_cast<std::int64_t>(std::min(1.0, dataShare) *
                                  static_cast<double>(pairsToCount(result.length, options) -
                                                      pairsOfPass(result.length, options.delay, dims, w)));
  }

  // The compared dimensions read over one common range above the noise.
  const std::vector<int> compared = topDimensions(dims);
  const std::size_t firstCompared = dims.size() - compared.size();
  std::vector<double> comparedPairs;
  for (std::size_t d = firstCompared; d < dims.size(); ++d) comparedPairs.push_back(static_cast<double>(counted[d].pairs));
  result.range = findCommonRange(std::span<const CurveAnalysis>(result.curves).subspan(firstCompared), comparedPairs,
                                 options.analysis.window, options.analysis.region);
  if (result.range.low) {
    for (std::size_t d = firstCompared; d < dims.size(); ++d) {
      CurveAnalysis& a = result.curves[d];
      a.estimate = estimateOverRange(a, *result.range.low, *result.range.high, static_cast<double>(counted[d].pairs),
                                     options.analysis, result.range.noiseLnR);
      a.note = a.estimate ? std::string() : "no estimate: flat over the common range";
    }
  }
  // Statistical errors from K non-overlapping segments, whose curves are
  // read only over each estimate's stretch: counted up to a little beyond
  // the highest of them (all of the curve when no dimension has one). The
  // low dimensions' stretches often lie far above the compared ones'; those
  // dimensions are then counted in a pass of their own, so that the high
  // dimensions, which cost most per pair, are counted only up to their own
  // stretches. Each dimension's curve is the same in either pass.
  const auto scaleOf = [&](std::span<const std::size_t> members) {
    double highest = -INFINITY;
    for (std::size_t d : members)
      if (result.curves[d].estimate) highest = std::max(highest, result.curves[d].estimate->lnRHigh);
    return std::min(countedScale, std::isfinite(highest) && !options.surrogateCurvesInFull
                                 ? std::exp(highest) * kRestrictedScaleMargin
                                 : INFINITY);
  };
  std::vector<std::size_t> compareGroup;
  for (std::size_t d = firstCompared; d < dims.size(); ++d) compareGroup.push_back(d);
  const double compareScale = scaleOf(compareGroup);
  // Group 0 holds the dimensions read up to the compared ones' scale (all
  // of them when that is every scale), group 1 those read above it.
  struct SegmentPass {
    std::vector<std::size_t> members;
    std::vector<int> dims;
    double scale = INFINITY;
  };
  std::vector<SegmentPass> passes(2);
  for (std::size_t d = 0; d < dims.size(); ++d) {
    const std::size_t member[] = {d};
    SegmentPass& pass = passes[scaleOf(member) > compareScale ? 1 : 0];
    pass.members.push_back(d);
    pass.dims.push_back(dims[d]);
  }
  if (passes[1].members.empty()) passes.pop_back();
  for (SegmentPass& pass : passes) pass.scale = scaleOf(pass.members);
  const std::size_t piece = values.size() / kSegments;
  std::vector<std::vector<std::vector<CurvePoint>>> segmentPoints(dims.size());
  for (int k = 0; k < kSegments; ++k) {
    if (stage) stage->set(AnalysisStage::kSegments, k + 1, kSegments);
    for (const SegmentPass& pass : passes) {
      const std::vector<SeriesCurve> curves = engine.curvesBelow(
          values.subspan(static_cast<std::size_t>(k) * piece, piece), options.delay, pass.dims, w, pass.scale, progress,
          countedScale);
      if (curves.size() != pass.members.size()) return cancelled();
      for (std::size_t i = 0; i < pass.members.size(); ++i) segmentPoints[pass.members[i]].push_back(curves[i].points());
    }
  }

  std::vector<DimensionResult> results;
  for (std::size_t d = 0; d < dims.size(); ++d) {
    CurveAnalysis& a = result.curves[d];
    if (a.estimate) addStatisticalError(*a.estimate, segmentPoints[d]);
    results.push_back(DimensionResult{a.ndim, a.estimate ? &*a.estimate : nullptr});
  }
  // The points behind the estimates: the present values.
  const bool gaps = hasGaps(values);
  std::vector<float> present;
  if (gaps) std::copy_if(values.begin(), values.end(), std::back_inserter(present), [](float v) { return !std::isnan(v); });
  const long long presentLength = gaps ? static_cast<long long>(present.size()) : result.length;
  result.convergence = judgeConvergence(results, presentLength);
  if (!result.range.low && result.convergence.compared.size() >= 2) {
    result.convergence.kind = ConvergenceVerdict::Kind::noCommonRange;
    result.convergence.rangeReason = "over " + dimensionsText(result.convergence.compared) + " " + result.range.reason;
  }
  // With gaps, the present values in order: the drift of a mean or a
  // variance shows across the pieces as it does along one.
  result.stationarity = checkStationarity(gaps ? std::span<const float>(present) : values);

  if (options.surrogates > 0) {
    std::optional<SurrogateTest> test =
        testAgainstSurrogates(values, options, result, compared, engine, progress, stage);
    if (!test) return cancelled();
    result.surrogates = std::move(test);
  }
  result.evidence = gatherEvidence(values, options.delay, dims, w, options.threads, options.delayChoice,
                                   dataCells ? &*dataCells : nullptr, result.range, result.convergence);
  result.judgement =
      conclude(result.convergence, result.surrogates, &result.stationarity, &result.range, result.theiler, &result.evidence);
  result.conclusion = result.judgement.conclusion;
  result.lowDimensional = result.judgement.lowDimensional();
  return result;
}

namespace {

// The conclusion from the slopes and the surrogate test alone, with the
// finding that decided it and what would decide it.
void concludeFromSlopes(Judgement& j, const std::optional<SurrogateTest>& surrogates,
                        const StationarityCheck* stationarity, const CommonRange* range) {
  using Kind = ConvergenceVerdict::Kind;
  const ConvergenceVerdict& convergence = j.convergence;
  const auto decide = [&j](Conclusion conclusion, Reason reason, Remedy remedy = Remedy::none) {
    j.conclusion = conclusion;
    j.reason = reason;
    j.remedy = remedy;
  };
  if (stationarity != nullptr && !stationarity->ok) {
    j.stationarityNote = stationarity->note;
    return decide(Conclusion::undetermined, Reason::notStationary, Remedy::stationaryStretch);
  }
  if (range != nullptr && range->noiseEverywhere) {
    j.rangeReason = range->reason;
    return decide(Conclusion::notLowDimensional, Reason::noiseAtEveryScale);
  }
  // D rising with NDIM as fast as noise does over the range: no plateau.
  if (convergence.kind == Kind::trend && convergence.trend > kNoiseRise) {
    return decide(Conclusion::notLowDimensional, Reason::risesWithNdim);
  }
  // Not significant: evidence against only when the test could have been.
  const bool adequate = surrogates && surrogates->pValue && canReachSignificance(surrogates->count);
  if (!convergence.converged()) {
    // No common range, but over the stretch every series has the data's
    // curves are those of linear stochastic surrogates: what such a series
    // (AR noise, say) shows, and positive evidence against low dimension.
    // Below the surrogates there (noise on a deterministic series), D is
    // hidden, not absent.
    if (convergence.kind == Kind::noCommonRange && adequate && surrogates->fallback && !surrogates->significant &&
        surrogates->rise && *surrogates->rise > 0.5 * kNoiseRise) {
      return decide(Conclusion::notLowDimensional, Reason::likeLinearNoise);
    }
    // A fallback test that finds the data below the surrogates: not linear
    // noise, yet no D to give. Among them with a mean slope that hardly
    // rises with NDIM: surrogates of a nearly periodic series look as
    // low-dimensional as it does, and the test cannot tell.
    if (surrogates && surrogates->fallback && surrogates->pValue) {
      j.fallback = surrogates->significant                     ? FallbackFinding::below
                   : !canReachSignificance(surrogates->count) ? FallbackFinding::tooSmall
                                                              : FallbackFinding::flatSlope;
    }
    Remedy remedy = Remedy::none;
    switch (convergence.kind) {
      case Kind::tooFewDimensions:
        remedy = Remedy::moreDimensions;
        break;
      case Kind::noCommonRange:
        remedy = j.noiseLnR ? Remedy::lessNoise : Remedy::widerRange;
        break;
      case Kind::missingEstimate:
      case Kind::eckmannRuelle:
        remedy = Remedy::moreValues;
        break;
      case Kind::tooHigh:
        remedy = Remedy::higherDimensions;
        break;
      case Kind::trend:
      case Kind::changingBelow:
        remedy = Remedy::settlePlateau;
        break;
      case Kind::converged:
        break;
    }
    return decide(Conclusion::undetermined, Reason::notConverged, remedy);
  }
  if (!surrogates) return decide(Conclusion::undetermined, Reason::notTested, Remedy::runSurrogates);
  if (!surrogates->pValue) return decide(Conclusion::undetermined, Reason::testWithoutValue);
  if (surrogates->significant) return decide(Conclusion::lowDimensional, Reason::belowSurrogates);
  if (adequate) return decide(Conclusion::notLowDimensional, Reason::amongSurrogates);
  return decide(Conclusion::undetermined, Reason::testTooSmall, Remedy::moreSurrogates);
}

// The test's numbers as a verdict states them.
TestSummary summaryOf(const SurrogateTest& test) {
  TestSummary t;
  t.count = test.count;
  t.data = test.data.value_or(0.0);
  t.rank = test.rank;
  t.pValue = test.pValue.value_or(1.0);
  t.significant = test.significant;
  for (const std::optional<double>& s : test.statistics) {
    if (!s) continue;
    t.lowest = t.lowest ? std::min(*t.lowest, *s) : *s;
    t.highest = t.highest ? std::max(*t.highest, *s) : *s;
  }
  t.lowerBounds = static_cast<int>(std::count(test.lowerBounds.begin(), test.lowerBounds.end(), true));
  t.fallback = test.fallback;
  t.low = test.low;
  t.high = test.high;
  t.rise = test.rise;
  return t;
}

// What Cao's E2 says, when it says anything: near 1 everywhere, or the E2
// farthest from 1, the evidence of determinism.
std::optional<CaoSign> caoSignOf(const CaoResult& cao) {
  if (cao.refusal) return std::nullopt;
  if (cao.stochastic) return CaoSign{true, 0.0, 0};
  std::optional<double> farthest;
  int at = 0;
  for (std::size_t d = 0; d < cao.e2.size(); ++d) {
    if (cao.e2[d] && (!farthest || std::fabs(*cao.e2[d] - 1.0) > std::fabs(*farthest - 1.0))) {
      farthest = cao.e2[d];
      at = static_cast<int>(d) + 1;
    }
  }
  if (!farthest) return std::nullopt;
  return CaoSign{false, *farthest, at};
}

}  // namespace

Judgement conclude(const ConvergenceVerdict& convergence, const std::optional<SurrogateTest>& surrogates,
                   const StationarityCheck* stationarity, const CommonRange* range, int theiler,
                   const EmbeddingEvidence* evidence) {
  Judgement j;
  j.convergence = convergence;
  j.theiler = theiler;
  if (range != nullptr) j.noiseLnR = range->noiseLnR;
  if (surrogates && surrogates->pValue) j.test = summaryOf(*surrogates);
  concludeFromSlopes(j, surrogates, stationarity, range);
  if (evidence == nullptr) return j;
  j.withEvidence = true;
  if (evidence->takensComparison && evidence->takensComparison->disagrees) {
    j.takensDisagreement = evidence->takensComparison;
  }
  const bool atLimit = evidence->eckmannRuelle && evidence->eckmannRuelle->standing != LimitStanding::below;
  if (atLimit) j.eckmannRuelleNote = evidence->eckmannRuelle->note;
  if (evidence->cao) j.cao = caoSignOf(*evidence->cao);
  // What rests on the converged D: at the limit N points can show it is
  // what the length allows, not the set's dimension; and a low dimension
  // the maximum-likelihood estimate contradicts is no clean scaling region.
  if (j.conclusion == Conclusion::undetermined || !convergence.converged()) return j;
  if (atLimit) {
    j.conclusion = Conclusion::undetermined;
    j.reason = Reason::atEckmannRuelleLimit;
    j.remedy = Remedy::moreValues;
  } else if (j.conclusion == Conclusion::lowDimensional && j.takensDisagreement) {
    j.conclusion = Conclusion::undetermined;
    j.reason = Reason::takensDisagrees;
    j.remedy = Remedy::none;
  }
  return j;
}

}  // namespace corrsum::report
