#include "report/analysis/dimension_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "report/analysis/least_squares.h"

namespace corrsum::report {

std::optional<double> slopeOver(std::span<const CurvePoint> points, double lo, double hi) {
  std::size_t first = points.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].lnR >= lo && points[i].lnR <= hi) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == points.size() || last < first + 2) return std::nullopt;
  if (points[last].lnR - points[first].lnR < 0.5 * (hi - lo)) return std::nullopt;
  return leastSquaresSlope(points.subspan(first, last - first + 1));
}

std::vector<double> slopesWithEnoughPairs(const CurveAnalysis& curve, const AnalysisOptions& options) {
  std::vector<double> slopes = curve.slopes;
  const std::size_t half = static_cast<std::size_t>(options.window / 2);
  for (std::size_t i = 0; i < slopes.size(); ++i) {
    if (i < half || std::exp(curve.points[i - half].lnC) * curve.pairs < options.region.minPairs) {
      slopes[i] = std::nan("");
    }
  }
  return slopes;
}

CurveAnalysis analyseCurve(std::span<const CurvePoint> rows, double pairs, const AnalysisOptions& options) {
  CurveAnalysis a;
  a.pairs = pairs;
  for (const CurvePoint& p : rows) {
    if (std::isfinite(p.lnR) && std::isfinite(p.lnC)) a.points.push_back(p);
  }
  a.slopes = localSlopes(a.points, options.window);
  a.search = findScalingRegion(a.points, a.slopes, options.window, pairs, options.region);
  if (!a.search.region) {
    a.note = "no scaling region: " + a.search.reason;
    return a;
  }
  const ScalingRegion& r = *a.search.region;
  std::optional<DimensionEstimate> e = estimateOverPoints(a, r.first, r.last, pairs, options, std::nullopt, false);
  if (!e) {
    a.search.flat = true;
    a.search.region.reset();
    a.note = "no scaling region: flat, the slope of C stays below 0.05 (C does not grow with r there)";
    return a;
  }
  a.estimate = *e;
  return a;
}

std::optional<DimensionEstimate> estimateOverPoints(const CurveAnalysis& a, int first, int last, double pairs,
                                                    const AnalysisOptions& options, std::optional<double> floorLnR,
                                                    bool withSpread) {
  const std::span<const CurvePoint> pts(a.points);
  DimensionEstimate e;
  e.dimension = leastSquaresSlope(pts.subspan(static_cast<std::size_t>(first),
                                              static_cast<std::size_t>(last - first + 1)));
  if (!(e.dimension >= kFlatSlope)) return std::nullopt;
  e.lnRLow = pts[static_cast<std::size_t>(first)].lnR;
  e.lnRHigh = pts[static_cast<std::size_t>(last)].lnR;
  e.cLow = std::exp(pts[static_cast<std::size_t>(first)].lnC);
  e.cHigh = std::exp(pts[static_cast<std::size_t>(last)].lnC);
  e.points = last - first + 1;

  // Ends moved inward by 0, 1/8 or 1/4 of the span, independently.
  const double span = e.lnRHigh - e.lnRLow;
  double lowest = e.dimension, highest = e.dimension;
  for (int i = 0; i <= 2; ++i) {
    for (int j = 0; j <= 2; ++j) {
      const std::optional<double> d = slopeOver(pts, e.lnRLow + i * span / 8, e.lnRHigh - j * span / 8);
      if (!d) continue;
      lowest = std::min(lowest, *d);
      highest = std::max(highest, *d);
    }
  }
  e.placement = 0.5 * (highest - lowest);
  if (withSpread) {
    double smallest = HUGE_VAL, largest = -HUGE_VAL;
    for (int i = first; i <= last; ++i) {
      const double s = a.slopes[static_cast<std::size_t>(i)];
      if (!std::isfinite(s)) continue;
      smallest = std::min(smallest, s);
      largest = std::max(largest, s);
    }
    if (smallest <= largest) e.spread = 0.5 * (largest - smallest);
  }
  // The dimension is the limit r -> 0: where the local slopes just below
  // the region (within the usable part, over at most one minimum span, and
  // never into the noise) differ from D, the plateau has not reached that
  // limit, and the difference is part of the systematic error.
  const double reach = std::max(e.lnRLow - options.region.minSpan, floorLnR.value_or(-HUGE_VAL));
  double belowSum = 0.0;
  int belowCount = 0;
  const int half = options.window / 2;
  for (int i = first - 1; i >= half && pts[static_cast<std::size_t>(i)].lnR >= reach; --i) {
    // The lowest row of the slope's window must hold enough pairs.
    const double lowestPairs = std::exp(pts[static_cast<std::size_t>(i - half)].lnC) * pairs;
    if (!std::isfinite(a.slopes[static_cast<std::size_t>(i)]) || lowestPairs < options.region.minPairs) break;
    belowSum += a.slopes[static_cast<std::size_t>(i)];
    ++belowCount;
  }
  if (belowCount > 0) e.smallerScales = belowSum / belowCount - e.dimension;
  e.systematic = inQuadrature({e.placement, e.spread, e.smallerScales});
  e.uncertainty = e.systematic;

  // Quarters of the region by ln r.
  double sumFirst = 0.0, sumLast = 0.0;
  int nFirst = 0, nLast = 0;
  for (int i = first; i <= last; ++i) {
    const double x = pts[static_cast<std::size_t>(i)].lnR;
    const double s = a.slopes[static_cast<std::size_t>(i)];
    if (!std::isfinite(s)) continue;
    if (x <= e.lnRLow + span / 4) sumFirst += s, ++nFirst;
    if (x >= e.lnRHigh - span / 4) sumLast += s, ++nLast;
  }
  e.firstQuarterSlope = sumFirst / std::max(nFirst, 1);
  e.lastQuarterSlope = sumLast / std::max(nLast, 1);
  judgeDrift(e);
  judgeSmallScales(e);
  return e;
}

std::optional<DimensionEstimate> estimateOverRange(const CurveAnalysis& a, double lo, double hi, double pairs,
                                                   const AnalysisOptions& options, std::optional<double> noiseLnR) {
  int first = -1, last = -1;
  for (std::size_t i = 0; i < a.points.size(); ++i) {
    if (a.points[i].lnR >= lo && a.points[i].lnR <= hi) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  }
  if (first < 0 || last < first + 2) return std::nullopt;
  return estimateOverPoints(a, first, last, pairs, options, noiseLnR, true);
}

void judgeDrift(DimensionEstimate& e) {
  // Below 1 % of D a drift is immaterial, whatever the uncertainty.
  e.drifting = std::fabs(e.lastQuarterSlope - e.firstQuarterSlope) > std::max(e.uncertainty, 0.01 * e.dimension);
}

void judgeSmallScales(DimensionEstimate& e) {
  // The correlation dimension is the limit r -> 0. Folding the slopes below
  // the region into the error bar (as the systematic part does) is honest
  // for a small bend, but when they stand clear of the plateau, by more
  // than its own error and by a material fraction of D, no error bar drawn
  // around the plateau describes the small-r limit: the estimate is only
  // what the curve does at large scales, and convergence must fail.
  const double error = inQuadrature({e.statistical, e.placement, e.spread});
  const double change = std::fabs(e.smallerScales);
  e.changingBelow = change > kSmallScaleSignificance * error && change > kSmallScaleMateriality * e.dimension;
}

void addStatisticalError(DimensionEstimate& e, std::span<const std::vector<CurvePoint>> segments) {
  e.segmentDimensions.clear();
  std::vector<double> found;
  for (const std::vector<CurvePoint>& segment : segments) {
    const std::optional<double> d = slopeOver(segment, e.lnRLow, e.lnRHigh);
    e.segmentDimensions.push_back(d ? *d : std::nan(""));
    if (d) found.push_back(*d);
  }
  e.segmentsUsed = static_cast<int>(found.size());
  if (found.size() < 2) return;
  e.statistical = standardError(found);
  e.uncertainty = inQuadrature({e.statistical, e.systematic});
  judgeDrift(e);
  judgeSmallScales(e);
}

}  // namespace corrsum::report
