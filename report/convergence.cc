/*
 * Judges whether the dimension estimates of the highest embedding dimensions (at most
 * kConvergenceDimensions of them) agree. judgeConvergence sorts the results by ndim, keeps the top
 * ones, averages their dimensions, and combines a statistical error taken from the segments with
 * the root-mean-square systematic error. It then fits a line of dimension against ndim to test for
 * a trend, applies further checks in a fixed order, and returns at the first that fails.
 * convergenceStatement turns the verdict into one sentence for each kind.
 */
#include "report/convergence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/number_text.h"

namespace corrsum::report {
namespace {

// Least-squares slope of ys on xs, and its standard error from the
// residuals (0 for two points, which a line fits exactly).
struct LineFit {
  double slope = 0.0;
  double error = 0.0;
};
// Uses centred sums: slope = Sxy / Sxx. Example xs {1,2,3}, ys {2,4,7}: the means are 2 and 13/3,
// Sxx = 2 and Sxy = 5, so the slope is 2.5. The residuals 1/6, -1/3 and 1/6 give rss = 1/6, and
// error = sqrt(1/6 / 1 / 2) ≈ 0.289. It needs xs and ys of equal length with a non-zero Sxx.
LineFit fitLine(const std::vector<double>& xs, const std::vector<double>& ys) {
  const double n = static_cast<double>(xs.size());
  double mx = 0.0, my = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) mx += xs[i], my += ys[i];
  mx /= n;
  my /= n;
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sxx += (xs[i] - mx) * (xs[i] - mx);
    sxy += (xs[i] - mx) * (ys[i] - my);
  }
  LineFit fit;
  fit.slope = sxy / sxx;
  if (xs.size() > 2) {
    double rss = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double r = ys[i] - my - fit.slope * (xs[i] - mx);
      rss += r * r;
    }
    fit.error = std::sqrt(rss / (n - 2.0) / sxx);
  }
  return fit;
}

// Standard error of the mean: the sample standard deviation over sqrt(n). Example {1,3}: mean 2,
// squares 2, sqrt(2 / 1 / 2) = 1. With fewer than two values the result is 0, so fewer than two
// usable segments add no statistical error.
double standardError(const std::vector<double>& values) {
  if (values.size() < 2) return 0.0;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1) / static_cast<double>(values.size()));
}

}  // namespace

// Keeps the last kConvergenceDimensions entries in the order given, so these are the highest only
// when dims ascend; a shorter list is kept whole.
std::vector<int> topDimensions(std::span<const int> dims) {
  const std::size_t take = std::min<std::size_t>(dims.size(), kConvergenceDimensions);
  return std::vector<int>(dims.end() - static_cast<std::ptrdiff_t>(take), dims.end());
}

ConvergenceVerdict judgeConvergence(std::span<const DimensionResult> results,
                                    std::optional<long long> seriesLength) {
  ConvergenceVerdict v;
  // 2 log10 N: N = 10000 gives 8. Without a positive length the limit stays unset, and the later
  // check is skipped.
  if (seriesLength && *seriesLength > 0) v.eckmannRuelleLimit = 2.0 * std::log10(static_cast<double>(*seriesLength));
  std::vector<DimensionResult> sorted(results.begin(), results.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const DimensionResult& a, const DimensionResult& b) { return a.ndim < b.ndim; });
  const std::size_t take = std::min<std::size_t>(sorted.size(), kConvergenceDimensions);
  const std::vector<DimensionResult> top(sorted.end() - static_cast<std::ptrdiff_t>(take), sorted.end());
  // compared is filled before any early return, so the statement can name the span even for
  // tooFewDimensions.
  for (const DimensionResult& r : top) v.compared.push_back(r.ndim);
  if (take < 2) {
    v.kind = ConvergenceVerdict::Kind::tooFewDimensions;
    return v;
  }
  for (const DimensionResult& r : top) {
    if (!r.estimate) {
      v.kind = ConvergenceVerdict::Kind::missingEstimate;
      return v;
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
  v.value = sum / count;
  // Root mean square of the systematic errors: 0.1 and 0.3 give sqrt(0.05) ≈ 0.224.
  const double systematic = std::sqrt(systematicSquares / count);

  // Per segment: the mean and the trend over the same dimensions, from the
  // segments that have a slope in every one of them.
  std::vector<double> segmentMeans, segmentTrends;
  const std::size_t segments = top.front().estimate->segmentDimensions.size();
  for (std::size_t k = 0; k < segments; ++k) {
    std::vector<double> dk;
    for (const DimensionResult& r : top) {
      const auto& sd = r.estimate->segmentDimensions;
      if (k < sd.size() && std::isfinite(sd[k])) dk.push_back(sd[k]);
    }
    // A segment that is missing or not finite in any compared dimension is skipped entirely, so
    // every mean and trend uses the same dimensions.
    if (dk.size() != take) continue;
    double mean = 0.0;
    for (double d : dk) mean += d;
    segmentMeans.push_back(mean / count);
    segmentTrends.push_back(fitLine(ms, dk).slope);
  }
  const double statistical = standardError(segmentMeans);
  // Added in quadrature: 0.03 and 0.04 give 0.05.
  v.uncertainty = std::hypot(statistical, systematic);

  const LineFit fit = fitLine(ms, ds);
  v.trend = fit.slope;
  // The slope's error three ways, the largest kept: from the scatter about
  // the line, from the estimates' own uncertainties (u / sqrt(Sxx), as for
  // independent errors: the region of each dimension is placed on its own),
  // and from the spread of the segments' trends.
  double mean = 0.0, sxx = 0.0;
  for (double m : ms) mean += m;
  mean /= count;
  for (double m : ms) sxx += (m - mean) * (m - mean);
  double uncertaintySquares = 0.0;
  for (const DimensionResult& r : top) uncertaintySquares += r.estimate->uncertainty * r.estimate->uncertainty;
  // Example: ms {8,9,10} gives Sxx = 2; with each uncertainty 0.1, sqrt(0.03 / 3 / 2) ≈ 0.071.
  const double fromUncertainty = std::sqrt(uncertaintySquares / count / sxx);
  v.trendError = std::max({fit.error, fromUncertainty, standardError(segmentTrends)});
  const double change = std::fabs(v.trend) * (ms.back() - ms.front());
  // A trend is reported only when the slope is more than twice its error and the total change over
  // the compared dimensions also exceeds the uncertainty. Because the tests are negated, a NaN
  // slope or error fails both and is reported as a trend.
  if (!(std::fabs(v.trend) <= 2.0 * v.trendError) && !(change <= v.uncertainty)) {
    v.kind = ConvergenceVerdict::Kind::trend;
    return v;
  }
  // Reached only without a trend; the lowest compared dimension with changingBelow set is
  // reported, with slopeBelow taken as its dimension plus smallerScales.
  for (const DimensionResult& r : top) {
    if (r.estimate->changingBelow) {
      v.kind = ConvergenceVerdict::Kind::changingBelow;
      v.changingNdim = r.ndim;
      v.changingD = r.estimate->dimension;
      v.slopeBelow = r.estimate->dimension + r.estimate->smallerScales;
      return v;
    }
  }
  // D must stay under half the highest compared NDIM: at NDIM 10, a D of 5 or more fails, and a
  // NaN D fails as well.
  if (!(*v.value < 0.5 * ms.back())) {
    v.kind = ConvergenceVerdict::Kind::tooHigh;
    return v;
  }
  if (v.eckmannRuelleLimit && !(*v.value < *v.eckmannRuelleLimit)) {
    v.kind = ConvergenceVerdict::Kind::eckmannRuelle;
    return v;
  }
  v.kind = ConvergenceVerdict::Kind::converged;
  return v;
}

std::string convergenceStatement(const ConvergenceVerdict& v) {
  using Kind = ConvergenceVerdict::Kind;
  // span and value are empty when nothing was compared or no value was set, as after the early
  // returns in judgeConvergence.
  const std::string span = v.compared.empty() ? std::string("")
                           : "NDIM " + std::to_string(v.compared.front()) + " to " +
                                 std::to_string(v.compared.back());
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
             "), so the plateau is not yet the small-r limit (" + value + " over " + span + ").";
    case Kind::tooHigh:
      return "not converged: " + value + " over " + span + " is not well below the embedding dimension (it must stay under half of NDIM " +
             std::to_string(v.compared.back()) + ").";
    case Kind::eckmannRuelle:
      return "not converged: " + value + " over " + span + " is not below 2 log10 N = " +
             fixedText(v.eckmannRuelleLimit.value_or(0.0), 2) +
             ", the largest dimension N values can show (Eckmann-Ruelle).";
    case Kind::noCommonRange:
      return "not converged: " + v.rangeReason + ".";
    case Kind::converged:
      return "converged: " + span + " give " + value + " with no significant trend (" + trend + ").";
  }
  return {};
}

}  // namespace corrsum::report
