// Whether the dimension estimates settle as the embedding dimension grows.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/analysis/dimension_estimate.h"

namespace corrsum::report {

/// One embedding dimension's result: its estimate, held by the caller, or
/// null when its curve had no scaling region.
struct DimensionResult {
  int ndim = 0;
  const DimensionEstimate* estimate = nullptr;
};

/// The top dimensions compared: the last four (all, when fewer are given;
/// at least two are needed).
inline constexpr int kConvergenceDimensions = 4;

/// The dimensions compared among `dims` (increasing, distinct): the last
/// kConvergenceDimensions of them, or all.
std::vector<int> topDimensions(std::span<const int> dims);

struct ConvergenceVerdict {
  enum class Kind {
    converged,
    tooFewDimensions,  ///< fewer than two dimensions given
    missingEstimate,   ///< a compared dimension has no scaling region
    trend,             ///< D still changes with NDIM
    changingBelow,     ///< the local slopes still change below a region
    tooHigh,           ///< D not well below the embedding dimension
    eckmannRuelle,     ///< D not below 2 log10 N
    noCommonRange,     ///< the compared dimensions share no plateau
  };
  Kind kind = Kind::tooFewDimensions;
  /// The compared dimensions, in increasing NDIM.
  std::vector<int> compared;
  /// The mean of the compared estimates (when all have one), its
  /// uncertainty, and the fitted change of D per dimension with its error.
  std::optional<double> value;
  double uncertainty = 0.0;
  double trend = 0.0;
  double trendError = 0.0;
  /// For changingBelow: the first compared dimension whose estimate is
  /// changingBelow, its D and the mean local slope below its region.
  int changingNdim = 0;
  double changingD = 0.0;
  double slopeBelow = 0.0;
  /// For noCommonRange: why, in words.
  std::string rangeReason;
  /// 2 log10 N when the series length is known.
  std::optional<double> eckmannRuelleLimit;
  bool converged() const { return kind == Kind::converged; }
};

/// Judges `results` (in any order) over their top dimensions:
///  - D_mean, the mean of their estimates; its statistical part is the
///    standard error over the segments of the segments' own means (the
///    estimates of one series share their errors, so they are not averaged
///    away), its systematic part the root mean square of theirs;
///  - the trend b, the least-squares slope of D against NDIM, with the
///    largest of three errors: from the residuals, from the estimates'
///    uncertainties, and (with segments) from the spread of the segments'
///    own trends. No significant trend means
///    |b| <= 2 error, or a change (top - bottom NDIM) |b| within the
///    uncertainty of D_mean;
///  - no compared estimate changingBelow (its plateau is not the small-r
///    limit: the local slopes below it stand clear of D);
///  - D_mean below half the largest compared NDIM (an embedding needs more
///    than twice the dimension) and below 2 log10 N (Eckmann and Ruelle
///    1992) when `seriesLength` is given.
/// The first test that fails names the kind.
ConvergenceVerdict judgeConvergence(std::span<const DimensionResult> results,
                                    std::optional<long long> seriesLength);

/// The verdict as one plain sentence, for example "converged: NDIM 7 to 10
/// give D = 1.213 +- 0.021 with no trend (+0.002 +- 0.004 per dimension)."
std::string convergenceStatement(const ConvergenceVerdict& verdict);

/// The compared dimensions as every sentence names them: {2, 3, 4, 5} gives
/// "NDIM 2 to 5", none "no dimension".
std::string dimensionsText(std::span<const int> dims);

/// The converged D (verdict.value, which must be set) as every sentence
/// states it: "D = 1.212 +- 0.079 over NDIM 2 to 5".
std::string dimensionText(const ConvergenceVerdict& verdict);

}  // namespace corrsum::report
