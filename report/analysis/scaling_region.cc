#include "report/analysis/scaling_region.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "report/analysis/number_text.h"

namespace corrsum::report {

void SlidingRange::extendTo(std::size_t end) {
  for (; end_ < end; ++end_) {
    const double v = values_[end_];
    if (!std::isfinite(v)) {
      ++missing_;
      continue;
    }
    sum_ += v;
    while (!mins_.empty() && values_[mins_.back()] >= v) mins_.pop_back();
    mins_.push_back(end_);
    while (!maxs_.empty() && values_[maxs_.back()] <= v) maxs_.pop_back();
    maxs_.push_back(end_);
  }
}

void SlidingRange::advanceTo(std::size_t first) {
  for (; first_ < first && first_ < end_; ++first_) {
    const double v = values_[first_];
    if (!std::isfinite(v)) {
      --missing_;
      continue;
    }
    sum_ -= v;
    if (!mins_.empty() && mins_.front() == first_) mins_.pop_front();
    if (!maxs_.empty() && maxs_.front() == first_) maxs_.pop_front();
  }
  // A window that has emptied starts afresh, without the running sum's
  // leftover rounding.
  if (first_ == end_) sum_ = 0.0;
  first_ = std::max(first_, first);
  end_ = std::max(end_, first_);
}

double estimatePairCount(std::span<const CurvePoint> points) {
  double smallest = HUGE_VAL;
  for (const CurvePoint& p : points) smallest = std::min(smallest, std::exp(p.lnC));
  if (!(smallest > 0.0) || !std::isfinite(smallest)) return 0.0;
  const double ceiling = 1000.0 * smallest;
  double smallestRise = HUGE_VAL;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double before = std::exp(points[i - 1].lnC);
    const double after = std::exp(points[i].lnC);
    if (after > ceiling) continue;
    if (after > before) smallestRise = std::min(smallestRise, after - before);
  }
  if (std::isfinite(smallestRise)) return 1.0 / smallestRise;
  return 1.0 / smallest;
}

namespace {

// The rows a region may use: from the first holding options.minPairs pairs
// to the last with C at most options.maxC. The first is n and the last -1
// when there is none.
struct Usable {
  int first;
  int last;
};
Usable usableRows(std::span<const CurvePoint> points, double pairs, const RegionOptions& options) {
  const int n = static_cast<int>(points.size());
  const auto at = [&](int i) { return points[static_cast<std::size_t>(i)]; };
  Usable usable{n, -1};
  for (int i = 0; i < n; ++i) {
    // The small allowance keeps a point of exactly minPairs pairs whose C
    // came back a hair short from its single-precision logarithm.
    if (std::exp(at(i).lnC) * pairs * (1.0 + 1e-6) >= options.minPairs) {
      usable.first = i;
      break;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    if (std::exp(at(i).lnC) <= options.maxC) {
      usable.last = i;
      break;
    }
  }
  return usable;
}

// The flattest stretch of at least options.minSpan in ln r among the
// slopes lo .. hi: the least (max - min) / mean of its local slopes, never
// one with a mean below kFlatSlope.
struct Core {
  int first = -1;
  int last = -1;
  double flatness = HUGE_VAL;
  bool anyCandidate = false;  ///< some stretch had every slope defined
};
Core flattestCore(std::span<const CurvePoint> points, std::span<const double> slopes, int lo, int hi,
                  const RegionOptions& options) {
  const auto at = [&](int i) { return points[static_cast<std::size_t>(i)]; };
  Core core;
  // Both ends of the stretch only advance, so the extremes slide: linear
  // in the points.
  SlidingRange stretch(slopes);
  int end = lo;
  for (int i = lo; i <= hi; ++i) {
    end = std::max(end, i);
    while (end <= hi && at(end).lnR - at(i).lnR < options.minSpan) ++end;
    if (end > hi) break;
    stretch.extendTo(static_cast<std::size_t>(end) + 1);
    stretch.advanceTo(static_cast<std::size_t>(i));
    // Infinite slopes never arise from finite points; NaN marks where the
    // slope window does not fit.
    if (stretch.missing() > 0) continue;
    core.anyCandidate = true;
    const double mean = stretch.sum() / (end - i + 1);
    if (mean < kFlatSlope) continue;
    const double flatness = (stretch.max() - stretch.min()) / mean;
    if (flatness < core.flatness) {
      core.flatness = flatness;
      core.first = i;
      core.last = end;
    }
  }
  return core;
}

}  // namespace

RegionSearch findScalingRegion(std::span<const CurvePoint> points, std::span<const double> slopes, int window,
                               double pairs, const RegionOptions& options) {
  RegionSearch search;
  const auto at = [&](int i) { return points[static_cast<std::size_t>(i)]; };
  const auto slope = [&](int i) { return slopes[static_cast<std::size_t>(i)]; };
  const Usable usable = usableRows(points, pairs, options);
  const int half = window / 2;
  const int lo = usable.first + half;
  const int hi = usable.last - half;
  const double usableSpan = lo <= hi ? at(hi).lnR - at(lo).lnR : 0.0;
  if (!(usableSpan >= options.minSpan)) {
    search.reason = "the usable part of the curve (at least " + fixedText(options.minPairs, 2) +
                    " pairs, C at most " + fixedText(options.maxC, 2) + ") spans " + fixedText(usableSpan, 2) +
                    " in ln r, less than " + fixedText(options.minSpan, 2);
    if (lo > hi) search.reason = "no part of the curve holds enough pairs below C = " + fixedText(options.maxC, 2);
    return search;
  }

  const Core core = flattestCore(points, slopes, lo, hi, options);
  if (core.first < 0) {
    search.flat = core.anyCandidate;
    search.reason = core.anyCandidate ? "flat: the local slopes stay below " + fixedText(kFlatSlope) +
                                            " (C does not grow with r there: no scaling region)"
                                      : "the local slopes are not defined over " + fixedText(options.minSpan, 2) +
                                            " in ln r";
    return search;
  }
  double coreMin = HUGE_VAL, coreMax = -HUGE_VAL;
  for (int j = core.first; j <= core.last; ++j) {
    coreMin = std::min(coreMin, slope(j));
    coreMax = std::max(coreMax, slope(j));
  }
  if (core.flatness > kMaxFlatness) {
    search.reason = "the local slopes never level off: over every stretch of " + fixedText(options.minSpan, 2) +
                    " in ln r they vary by more than their mean";
    return search;
  }
  // The core's own band, widened by 0.1 % of its level so that a perfectly
  // straight stretch is not cut short by the rounding of its slopes.
  const double slack = 1e-3 * 0.5 * (coreMin + coreMax);
  const auto inBand = [&](int j) {
    const double s = slope(j);
    return std::isfinite(s) && s >= coreMin - slack && s <= coreMax + slack;
  };
  int first = core.first;
  int last = core.last;
  while (first - 1 >= lo && inBand(first - 1)) --first;
  while (last + 1 <= hi && inBand(last + 1)) ++last;
  search.region = ScalingRegion{first, last, core.first, core.last};
  return search;
}

}  // namespace corrsum::report
