// The scaling region of a curve: the stretch of ln r where the local
// slopes d ln C / d ln r form their flattest plateau.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "report/analysis/curve_point.h"

namespace corrsum::report {

/// ln 4: a region spans at least a factor of 4 in r.
inline constexpr double kDefaultMinSpan = 1.3862943611198906;
/// Pairs a region needs at its lower end, and the top of C it leaves out.
inline constexpr double kDefaultMinPairs = 1000.0;
inline constexpr double kDefaultMaxC = 0.5;
/// A plateau below this slope is a flat stretch of C (a rounded series, a
/// periodic orbit, the gaps of a Cantor set), not a scaling region.
inline constexpr double kFlatSlope = 0.05;

/// A stretch whose local slopes vary by more than their mean ((max - min) /
/// mean above 1) is no plateau at all, whatever else is worse.
inline constexpr double kMaxFlatness = 1.0;

struct RegionOptions {
  /// The shortest region, in ln r.
  double minSpan = kDefaultMinSpan;
  /// The sparse bottom: the region's lower end holds at least this many
  /// pairs, C(r) times the exact number of pairs. Below a thousand pairs the
  /// counting noise of C (1 / sqrt(pairs), 3 % at 1000) bends the local
  /// slopes by more than the differences that matter here.
  double minPairs = kDefaultMinPairs;
  /// The saturated top: points with C above this feel the size of the
  /// attractor rather than its dimension.
  double maxC = kDefaultMaxC;
};

/// The minimum, maximum and sum of a window [first, end) of `values` that
/// slides forward (both ends only ever advance), each step in amortised
/// constant time: the monotone deques keep only the indices that can still
/// be the window's extreme. Values that are not finite (NaN: no slope there) are counted in missing() and kept
/// out of the extremes and the sum. Over 3, 1, 2: extend to 3, then
/// advance the start to 1: min 1, max 2, sum 3.
class SlidingRange {
 public:
  explicit SlidingRange(std::span<const double> values) : values_(values) {}
  /// Takes in every index below `end`.
  void extendTo(std::size_t end);
  /// Drops every index below `first`.
  void advanceTo(std::size_t first);
  double min() const { return values_[mins_.front()]; }
  double max() const { return values_[maxs_.front()]; }
  double sum() const { return sum_; }
  int missing() const { return missing_; }
  /// Finite values in the window.
  std::size_t count() const { return end_ - first_ - static_cast<std::size_t>(missing_); }

 private:
  std::span<const double> values_;
  std::deque<std::size_t> mins_, maxs_;
  std::size_t first_ = 0, end_ = 0;
  double sum_ = 0.0;
  int missing_ = 0;
};

/// Points `first` to `last` (indices, inclusive) of a curve, and the
/// flattest stretch `coreFirst` .. `coreLast` inside it that it grew from.
struct ScalingRegion {
  int first = 0;
  int last = 0;
  int coreFirst = 0;
  int coreLast = 0;
};

/// The number of pairs behind a curve whose file does not state it: at the
/// bottom of a curve counts grow by single pairs, so 1 / (the smallest rise
/// of C between rows) approximates it. Only rows with C up to 1000 times the
/// smallest C are compared, where the rounding of ln C to single precision
/// cannot fake a small rise. Points ln C = ln(1/8), ln(2/8), ln(5/8) give 8.
/// A guess: the exact count comes from the series length and T.
double estimatePairCount(std::span<const CurvePoint> points);

/// What the search found: a region, or why there is none.
struct RegionSearch {
  std::optional<ScalingRegion> region;
  /// Without a region: why, in words ("the usable part of the curve spans
  /// only 0.84 in ln r, less than 1.39", "flat: ...").
  std::string reason;
  /// The candidates had slopes below kFlatSlope only.
  bool flat = false;
};

/// Finds the scaling region of `points` with local slopes `slopes` (NaN
/// where the `window`-point slope window does not fit) and `pairs` pairs in
/// all. The usable points run from the first with C x pairs >= minPairs to
/// the last with C <= maxC; candidates are those whose slope window lies
/// wholly inside. Among every stretch of candidates spanning minSpan in
/// ln r (the shortest such from each start) whose mean local slope is at
/// least kFlatSlope, the core is the one whose local slopes vary least
/// relative to their mean ((max - min) / mean). The region is the core
/// grown on both sides while the next local slope stays within the core's
/// own [min, max]: the whole plateau, never a stretch less flat than the
/// core (its band widened by 0.1 % of its level against rounding). When
/// even the core varies by more than kMaxFlatness there is no region. A
/// curve of slope 2 throughout gives one region over all the candidates;
/// one that is flat everywhere gives none, `flat` set.
RegionSearch findScalingRegion(std::span<const CurvePoint> points, std::span<const double> slopes, int window,
                               double pairs, const RegionOptions& options);

}  // namespace corrsum::report
