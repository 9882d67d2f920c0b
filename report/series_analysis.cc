/*
 * Turns a series' correlation-sum curves into a report. analyseSeries counts the curves of every
 * requested dimension on the whole series, then on each of kSegments equal segments, whose curves
 * give each estimate its statistical error. Convergence is judged over the estimates. With
 * surrogates, the same engine counts IAAFT surrogates in the compared dimensions, and
 * surrogateStatistic reduces each one to a number set against the data's. verdictSentence puts
 * both outcomes into one sentence, and pairsToCount gives the number of pairs such a run plans to
 * count.
 */
#include "report/series_analysis.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "report/surrogates.h"
#include "report/number_text.h"

namespace corrsum::report {
namespace {

// Sorts the dimensions and drops repeats: {3, 1, 3, 2} gives {1, 2, 3}, the order every curve list
// follows.
std::vector<int> sortedDims(std::vector<int> dims) {
  std::sort(dims.begin(), dims.end());
  dims.erase(std::unique(dims.begin(), dims.end()), dims.end());
  return dims;
}

// Each curve is analysed with its exact pair count. A dimension with zero pairs still gets an
// entry, with a note saying why.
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

}  // namespace

// The mean of the compared dimensions' estimates: 2.1 and 2.3 give 2.2. It is nothing when no
// dimension is compared, or when any compared dimension lacks a curve or an estimate, so one
// missing value voids the statistic.
std::optional<double> surrogateStatistic(std::span<const CurveAnalysis> curves, std::span<const int> compared) {
  if (compared.empty()) return std::nullopt;
  double sum = 0.0;
  for (int m : compared) {
    const auto found = std::find_if(curves.begin(), curves.end(), [&](const CurveAnalysis& c) { return c.ndim == m; });
    if (found == curves.end() || !found->estimate) return std::nullopt;
    sum += found->estimate->dimension;
  }
  return sum / static_cast<double>(compared.size());
}

std::int64_t pairsToCount(long long length, const SeriesOptions& options) {
  const std::vector<int> dims = sortedDims(options.dims);
  const std::vector<int> top = topDimensions(dims);
  // The total is the full pass, plus one pass over the top dimensions per surrogate (a negative
  // count adds none), plus one pass per segment on length / kSegments values.
  std::int64_t total = pairsOfPass(length, options.delay, dims) +
                       pairsOfPass(length, options.delay, top) * std::max(options.surrogates, 0);
  total += kSegments * pairsOfPass(length / kSegments, options.delay, dims);
  return total;
}

SeriesAnalysis analyseSeries(std::span<const float> values, const SeriesOptions& options, CurveEngine& engine,
                             CountProgress* progress) {
  SeriesAnalysis result;
  result.length = static_cast<long long>(values.size());
  result.delay = options.delay;
  const std::vector<int> dims = sortedDims(options.dims);

  result.curves = analyseCurves(engine.curves(values, options.delay, dims, progress), options.analysis);

  // Statistical errors from K non-overlapping segments.
  const std::size_t piece = values.size() / kSegments;
  std::vector<std::vector<std::vector<CurvePoint>>> segmentPoints(dims.size());
  // Segment curves land in segmentPoints[d] for dims[d]. result.curves[d] below is taken to be the
  // same dimension, as each curve list follows dims.
  for (int k = 0; k < kSegments; ++k) {
    const std::vector<SeriesCurve> curves =
        engine.curves(values.subspan(static_cast<std::size_t>(k) * piece, piece), options.delay, dims, progress);
    for (std::size_t d = 0; d < dims.size(); ++d) segmentPoints[d].push_back(curves[d].points());
  }
  std::vector<DimensionResult> results;
  for (std::size_t d = 0; d < dims.size(); ++d) {
    CurveAnalysis& a = result.curves[d];
    if (a.estimate) addStatisticalError(*a.estimate, segmentPoints[d]);
    results.push_back(DimensionResult{a.ndim, a.estimate ? &*a.estimate : nullptr});
  }
  // The length of the whole series is passed, not a segment's.
  result.convergence = judgeConvergence(results, result.length);

  if (options.surrogates > 0) {
    SurrogateTest test;
    test.count = options.surrogates;
    test.data = surrogateStatistic(result.curves, result.convergence.compared);
    // One generator seeded with options.seed serves every surrogate in turn, so the same seed
    // gives the same surrogates.
    std::mt19937_64 generator(options.seed);
    IaaftGenerator iaaft(values);
    for (int s = 0; s < options.surrogates; ++s) {
      const auto draw = [&] { return iaaft.next(generator); };
      // When set, takeSurrogate decides how each surrogate is obtained and is handed the local
      // draw.
      const std::vector<float> surrogate = options.takeSurrogate ? options.takeSurrogate(draw) : draw();
      std::vector<CurveAnalysis> curves =
          analyseCurves(engine.curves(surrogate, options.delay, result.convergence.compared, progress),
                        options.analysis);
      test.statistics.push_back(surrogateStatistic(curves, result.convergence.compared));
      test.curves.push_back(std::move(curves));
    }
    // Significant needs a data value, with every surrogate that has a value lying strictly above
    // it; surrogates without a scaling region do not count against it. With 19 surrogates, the
    // sentence reports significance at 100 / 20 = 5 %.
    test.significant = test.data.has_value();
    for (const std::optional<double>& s : test.statistics) {
      if (s && !(*test.data < *s)) test.significant = false;
    }
    if (!test.data) test.significant = false;
    result.surrogates = std::move(test);
  }
  // Low-dimensional needs both a converged estimate and a significant surrogate test, so without
  // surrogates it is false.
  result.lowDimensional = result.convergence.converged() && result.surrogates && result.surrogates->significant;
  result.verdict = verdictSentence(result.convergence, result.surrogates);
  return result;
}

std::string verdictSentence(const ConvergenceVerdict& convergence, const std::optional<SurrogateTest>& surrogates) {
  std::string surrogateText;
  if (surrogates) {
    // lo and hi span only the surrogates that have a value: 2.8, none and 3.1 give a range from
    // 2.8 to 3.1 plus "1 without a scaling region".
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    int withValue = 0;
    for (const std::optional<double>& s : surrogates->statistics) {
      if (!s) continue;
      ++withValue;
      lo = std::min(lo, *s);
      hi = std::max(hi, *s);
    }
    const std::string n = std::to_string(surrogates->count);
    const std::string range =
        withValue == 0 ? "none has a scaling region in those dimensions"
                       : (withValue == 1 ? fixedText(lo) : fixedText(lo) + " to " + fixedText(hi)) +
                             (withValue < surrogates->count
                                  ? ", " + std::to_string(surrogates->count - withValue) + " without a scaling region"
                                  : std::string());
    if (!surrogates->data) {
      surrogateText = "the surrogate test has no value of the data to compare (a compared dimension has no scaling "
                      "region)";
    } else if (surrogates->significant) {
      surrogateText = "D lies below all " + n + " IAAFT surrogates (theirs: " + range + "; significant at " +
                      fixedText(100.0 / (surrogates->count + 1), 0) + " %)";
    } else {
      surrogateText = "D = " + fixedText(*surrogates->data) + " does not lie below all " + n +
                      " IAAFT surrogates (theirs: " + range +
                      "): the curves do not tell the series from linearly correlated noise with its spectrum and "
                      "distribution";
    }
  }
  if (convergence.converged() && surrogates && surrogates->significant) {
    return "low-dimensional: D = " + fixedText(*convergence.value) + " +- " + fixedText(convergence.uncertainty) +
           " over NDIM " + std::to_string(convergence.compared.front()) + " to " +
           std::to_string(convergence.compared.back()) + "; " + surrogateText + ".";
  }
  std::string reasons;
  if (!convergence.converged()) {
    std::string c = convergenceStatement(convergence);
    // The trailing period is dropped so the statement can be joined to the surrogate text.
    if (!c.empty() && c.back() == '.') c.pop_back();
    reasons = c;
  }
  if (surrogates && !surrogates->significant) reasons += (reasons.empty() ? "" : "; ") + surrogateText;
  // This is reached only with no surrogate test: a converged result is then called untested rather
  // than not low-dimensional.
  if (!surrogates && convergence.converged()) {
    std::string c = convergenceStatement(convergence);
    if (!c.empty() && c.back() == '.') c.pop_back();
    return "not tested against surrogates (" + c + "): low-dimensional only once surrogates are run.";
  }
  return "not low-dimensional: " + reasons + ".";
}

}  // namespace corrsum::report
