/*
 * Sorts the per-dimension results by NDIM, keeps the top kConvergenceDimensions and runs the
 * convergence tests on them in a fixed order: too few dimensions, a missing estimate, a
 * significant trend, slopes changing below a region, D too high, the Eckmann-Ruelle limit. The
 * first failing test sets the verdict's kind and returns, so later fields stay at their defaults.
 * convergenceStatement and dimensionText then turn the filled verdict into the sentences the
 * report prints.
 */
#include "report/analysis/convergence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/analysis/least_squares.h"
#include "report/analysis/number_text.h"

namespace corrsum::report {

std::vector<int> topDimensions(std::span<const int> dims) {
  // The last min(size, 4) entries, so {2, 3, 4, 5, 6, 7} gives {4, 5, 6, 7}, and empty input gives
  // an empty vector; "top" means largest only because dims are increasing.
  const std::size_t take = std::min<std::size_t>(dims.size(), kConvergenceDimensions);
  return std::vector<int>(dims.end() - static_cast<std::ptrdiff_t>(take), dims.end());
}

namespace {

// Per segment of the series: the mean of the compared dimensions' D and
// its trend with NDIM, from the segments that have a slope in every one of
// them. Their scatter is the statistical part of the error bars.
struct SegmentSpread {
  std::vector<double> means, trends;
};
// Called only after every compared result is known to have an estimate and there are at least two.
// The segment count comes from the first compared estimate; a segment missing or non-finite in any
// dimension is dropped whole, so each dk stays aligned with ms for fitLine.
SegmentSpread segmentSpread(std::span<const DimensionResult> top, const std::vector<double>& ms) {
  SegmentSpread spread;
  const std::size_t segments = top.front().estimate->segmentDimensions.size();
  for (std::size_t k = 0; k < segments; ++k) {
    std::vector<double> dk;
    for (const DimensionResult& r : top) {
      const auto& sd = r.estimate->segmentDimensions;
      if (k < sd.size() && std::isfinite(sd[k])) dk.push_back(sd[k]);
    }
    if (dk.size() != top.size()) continue;
    double mean = 0.0;
    for (double d : dk) mean += d;
    spread.means.push_back(mean / static_cast<double>(top.size()));
    spread.trends.push_back(fitLine(ms, dk).slope);
  }
  return spread;
}

}  // namespace

ConvergenceVerdict judgeConvergence(std::span<const DimensionResult> results,
                                    std::optional<long long> seriesLength) {
  ConvergenceVerdict verdict;
  if (seriesLength && *seriesLength > 0) {
    // For example N = 10000 gives a limit of 8.
    verdict.eckmannRuelleLimit = 2.0 * std::log10(static_cast<double>(*seriesLength));
  }
  // Sorted on a copy because results may come in any order and the top dimensions must be the
  // largest NDIM.
  std::vector<DimensionResult> sorted(results.begin(), results.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const DimensionResult& a, const DimensionResult& b) { return a.ndim < b.ndim; });
  const std::size_t take = std::min<std::size_t>(sorted.size(), kConvergenceDimensions);
  const std::vector<DimensionResult> top(sorted.end() - static_cast<std::ptrdiff_t>(take), sorted.end());
  for (const DimensionResult& r : top) verdict.compared.push_back(r.ndim);
  // Returns after `compared` is filled, so the statement can still name the dimensions.
  if (take < 2) {
    verdict.kind = ConvergenceVerdict::Kind::tooFewDimensions;
    return verdict;
  }
  for (const DimensionResult& r : top) {
    if (!r.estimate) {
      verdict.kind = ConvergenceVerdict::Kind::missingEstimate;
      return verdict;
    }
  }
  std::vector<double> ms, ds;
  double sum = 0.0, systematicSquares = 0.0;
  for (const DimensionResult& r : top) {
    ms.push_back(r.ndim);
    ds.push_back(r.estimate->dimension);
    sum += r.estimate->dimension;
    systematicSquares += r.estimate->systematic * r.estimate->systematic;
  }
  const double count = static_cast<double>(take);
  verdict.value = sum / count;
  // Root mean square of the systematic errors: 0.03 and 0.04 give sqrt((0.0009 + 0.0016) / 2) =
  // 0.035.
  const double systematic = std::sqrt(systematicSquares / count);

  const SegmentSpread perSegment = segmentSpread(top, ms);
  const double statistical = standardError(perSegment.means);
  verdict.uncertainty = inQuadrature({statistical, systematic});

  const LineFit fit = fitLine(ms, ds);
  verdict.trend = fit.slope;
  // The slope's error three ways, the largest kept: from the scatter about
  // the line, from the estimates' own uncertainties (u / sqrt(Sxx), as for
  // independent errors: the region of each dimension is placed on its own),
  // and from the spread of the segments' trends.
  double uncertaintySquares = 0.0;
  for (const DimensionResult& r : top) uncertaintySquares += r.estimate->uncertainty * r.estimate->uncertainty;
  // The mean squared uncertainty over spreadX, i.e. u / sqrt(Sxx): for NDIM 7 to 10, Sxx = 5, so u
  // = 0.02 each gives 0.0089.
  const double fromUncertainty = std::sqrt(uncertaintySquares / count / fit.spreadX);
  verdict.trendError = std::max({fit.slopeError, fromUncertainty, standardError(perSegment.trends)});
  // The change of D across the compared span, e.g. a trend of 0.01 over NDIM 7 to 10 gives 0.03.
  const double change = std::fabs(verdict.trend) * (ms.back() - ms.front());
  // A trend needs both a significant slope and a change larger than D's uncertainty. Trend 0.01 +-
  // 0.004 with a change of 0.03 is a trend against an uncertainty of 0.021, but not against 0.04.
  // The negated comparisons make a NaN trend or error count as a trend.
  if (!(std::fabs(verdict.trend) <= 2.0 * verdict.trendError) && !(change <= verdict.uncertainty)) {
    verdict.kind = ConvergenceVerdict::Kind::trend;
    return verdict;
  }
  for (const DimensionResult& r : top) {
    if (r.estimate->changingBelow) {
      verdict.kind = ConvergenceVerdict::Kind::changingBelow;
      verdict.changingNdim = r.ndim;
      verdict.changingD = r.estimate->dimension;
      // The slope just below the region is rebuilt as D plus smallerScales.
      verdict.slopeBelow = r.estimate->dimension + r.estimate->smallerScales;
      return verdict;
    }
  }
  // For a largest NDIM of 10, D must be under 5; a NaN mean fails this test too.
  if (!(*verdict.value < 0.5 * ms.back())) {
    verdict.kind = ConvergenceVerdict::Kind::tooHigh;
    return verdict;
  }
  // Skipped when the series length was not given or was not positive.
  if (verdict.eckmannRuelleLimit && !(*verdict.value < *verdict.eckmannRuelleLimit)) {
    verdict.kind = ConvergenceVerdict::Kind::eckmannRuelle;
    return verdict;
  }
  verdict.kind = ConvergenceVerdict::Kind::converged;
  return verdict;
}

std::string convergenceStatement(const ConvergenceVerdict& v) {
  using Kind = ConvergenceVerdict::Kind;
  // The range text is empty when no dimension was compared, as for tooFewDimensions with no
  // results.
  const std::string span = v.compared.empty() ? std::string("")
                           : "NDIM " + std::to_string(v.compared.front()) + " to " +
                                 std::to_string(v.compared.back());
  // Empty unless a mean was set, which happens only once every compared dimension has an estimate.
  const std::string value = v.value ? "D = " + fixedText(*v.value) + " +- " + fixedText(v.uncertainty)
                                    : std::string();
  const std::string trend =
      fixedText(v.trend, 3, true) + " +- " + fixedText(v.trendError) + " per dimension";
  switch (v.kind) {
    case Kind::tooFewDimensions:
      return "not converged: convergence needs at least two embedding dimensions.";
    case Kind::missingEstimate:
      return "not converged: a dimension among " + span + " has no scaling region.";
    case Kind::trend:
      return "not converged: over " + span + " D still changes with the embedding dimension (" + trend + "; " +
             value + ").";
    case Kind::changingBelow:
      return "not converged: at NDIM " + std::to_string(v.changingNdim) +
             " the local slopes still change below the scaling region (" + fixedText(v.slopeBelow) +
             " just below it against D = " + fixedText(v.changingD) +
             "), so the plateau is not yet the small-r limit (" + dimensionText(v) + ").";
    case Kind::tooHigh:
      return "not converged: " + dimensionText(v) + " is not well below the embedding dimension (it must stay under half of NDIM " +
             std::to_string(v.compared.back()) + ").";
    case Kind::eckmannRuelle:
      return "not converged: " + dimensionText(v) + " is not below 2 log10 N = " +
             fixedText(v.eckmannRuelleLimit.value_or(0.0), 2) +
             ", the largest dimension N values can show (Eckmann-Ruelle).";
    case Kind::noCommonRange:
      return "not converged: " + v.rangeReason + ".";
    case Kind::converged:
      return "converged: " + span + " give " + value + " with no significant trend (" + trend + ").";
  }
  // Reached only for a kind outside the listed enumerators.
  return {};
}

std::string dimensionsText(std::span<const int> dims) {
  return dims.empty() ? std::string("no dimension")
                      : "NDIM " + std::to_string(dims.front()) + " to " + std::to_string(dims.back());
}

// An unset value prints as 0, so callers must check value first.
std::string dimensionText(const ConvergenceVerdict& v) {
  return "D = " + fixedText(v.value.value_or(0.0)) + " +- " + fixedText(v.uncertainty) + " over " +
         dimensionsText(v.compared);
}

}  // namespace corrsum::report
