// The correlation dimension of one curve: the slope over its scaling
// region, with an uncertainty taken from the data.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/analysis/curve_point.h"
#include "report/analysis/local_slopes.h"
#include "report/analysis/scaling_region.h"

namespace corrsum::report {

struct DimensionEstimate {
  /// The least-squares slope of ln C on ln r over the region's points.
  double dimension = 0.0;
  /// Half the range of the slope when either end of the region moves
  /// inward by up to a quarter of its span: how much the value owes to where
  /// exactly the region lies.
  double placement = 0.0;
  /// The mean local slope just below the region (at most one minimum span
  /// further down in ln r, as long as the slope windows hold enough pairs)
  /// minus D: how far the plateau is from the small-r limit; 0 when the
  /// region starts at the bottom of the usable part.
  double smallerScales = 0.0;
  /// Over a common range of several dimensions: half the range (max - min)
  /// of the local slopes inside it, how much D depends on the scale at which
  /// it is read; 0 for a curve's own region, whose slopes stay within its
  /// flattest core by construction.
  double spread = 0.0;
  /// sqrt(placement^2 + spread^2 + smallerScales^2).
  double systematic = 0.0;
  /// The standard error from independent pieces of the series (see
  /// addStatisticalError); 0 until known, and `segmentsUsed` says whether it
  /// is.
  double statistical = 0.0;
  /// sqrt(statistical^2 + systematic^2).
  double uncertainty = 0.0;
  /// The slope of each segment over the same stretch of ln r; NaN for a
  /// segment whose curve has too few points there.
  std::vector<double> segmentDimensions;
  int segmentsUsed = 0;
  double lnRLow = 0.0;
  double lnRHigh = 0.0;
  double cLow = 0.0;
  double cHigh = 0.0;
  int points = 0;
  /// The mean local slope over the first and the last quarter of the region
  /// (by ln r); `drifting` when they differ by more than the uncertainty
  /// (and by more than 1 % of D).
  double firstQuarterSlope = 0.0;
  double lastQuarterSlope = 0.0;
  bool drifting = false;
  /// The local slopes below the region still differ from D: |smallerScales|
  /// exceeds kSmallScaleSignificance times the error of D without that term
  /// (statistical and placement) and kSmallScaleMateriality times D. The
  /// plateau is then a large-scale stretch, not the small-r limit that the
  /// correlation dimension is, and the estimate must not be read as one.
  bool changingBelow = false;
};

/// A difference of the slopes below the region from D counts when it is
/// beyond three standard errors of D (it is no fluctuation) and beyond a
/// tenth of D (a smaller one is the ordinary bend of a finite attractor's
/// curve near its sparse bottom and is already in the systematic error).
inline constexpr double kSmallScaleSignificance = 3.0;
inline constexpr double kSmallScaleMateriality = 0.1;

/// The least-squares slope of the points whose ln r lies in [lo, hi], or
/// nothing when fewer than 3 points or less than half of hi - lo is covered.
std::optional<double> slopeOver(std::span<const CurvePoint> points, double lo, double hi);

struct AnalysisOptions {
  int window = kDefaultSlopeWindow;
  RegionOptions region;
};

/// Everything the report shows of one curve.
struct CurveAnalysis {
  int ndim = 0;
  /// The pairs behind the curve.
  double pairs = 0.0;
  /// The rows with finite ln r and ln C, each repeated row kept once.
  std::vector<CurvePoint> points;
  std::vector<double> slopes;
  RegionSearch search;
  std::optional<DimensionEstimate> estimate;
  /// Why there is no estimate, in words; empty when there is one.
  std::string note;
};

/// Forms the local slopes, finds the region and, when there is one, the
/// slope and its systematic part; `pairs` is the number of pairs behind the
/// curve. A region whose slope comes out below kFlatSlope is flat, never an
/// estimate. The uncertainty is the systematic part alone until
/// addStatisticalError adds the rest.
CurveAnalysis analyseCurve(std::span<const CurvePoint> points, double pairs, const AnalysisOptions& options);

/// The local slopes of `curve` where they say something: NaN where the
/// lowest point of the slope window holds fewer than
/// options.region.minPairs pairs (C times curve.pairs) or the window does
/// not fit, as no scaling region may start there either. With window 31,
/// slope i needs C at point i - 15 to hold enough pairs.
std::vector<double> slopesWithEnoughPairs(const CurveAnalysis& curve, const AnalysisOptions& options);

/// The estimate over points `first` .. `last` of `curve` (its local slopes
/// formed): D, placement, the slopes just below (not below `floorLnR`,
/// the noise scale, when given), with `withSpread` the spread of the local
/// slopes inside, quarters and drift. Nothing when D is below kFlatSlope.
std::optional<DimensionEstimate> estimateOverPoints(const CurveAnalysis& curve, int first, int last, double pairs,
                                                    const AnalysisOptions& options, std::optional<double> floorLnR,
                                                    bool withSpread);

/// The estimate over the points whose ln r lies in [lo, hi] (a common range
/// of several dimensions), the spread of the local slopes included, the
/// slopes below read down to the noise scale `noiseLnR` at most; nothing
/// when fewer than three points lie there or D is below kFlatSlope.
std::optional<DimensionEstimate> estimateOverRange(const CurveAnalysis& curve, double lo, double hi, double pairs,
                                                   const AnalysisOptions& options, std::optional<double> noiseLnR);

/// Adds the statistical part from the curves of K non-overlapping segments
/// of the series (same dimension, delay and scale rule): the slope of each
/// over the region's stretch of ln r, D_k, and their standard error
/// SD(D_k) / sqrt(K). The correlation sum is a U-statistic whose variance
/// falls as 1 / N (the pairs are not independent: every reference point
/// takes part in N of them), so the spread of estimates from pieces of
/// length N / K, divided by sqrt(K), is the spread expected of the whole
/// series. Needs two segments with a slope; then also judges the drift and
/// the small scales again.
void addStatisticalError(DimensionEstimate& estimate, std::span<const std::vector<CurvePoint>> segments);

/// Sets `changingBelow` from smallerScales, the placement and the
/// statistical error (see DimensionEstimate). For example D = 2.45 with
/// slopes averaging 2.78 below the region and errors 0.03 (statistical) and
/// 0.01 (placement): 0.33 > 3 x 0.032 and 0.33 > 0.245, so it is set; D =
/// 1.20 with 1.25 below is not (0.05 is under a tenth of D).
void judgeSmallScales(DimensionEstimate& estimate);

/// Marks the estimate drifting when the mean local slopes of the first and
/// the last quarter of its region differ by more than its uncertainty and
/// by more than 1 % of D.
void judgeDrift(DimensionEstimate& estimate);

}  // namespace corrsum::report
