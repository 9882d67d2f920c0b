// What a series must be checked for before its curves are read: how long
// its values stay correlated in time (the Theiler window) and whether it
// is stationary enough for surrogates that assume it is.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace corrsum::report {

/// The default Theiler window: the first lag at which the autocorrelation
/// falls below 1/e, at least 1, at most a tenth of the series (a window
/// that large already takes out a fifth of the pairs). The autocorrelation
/// at lag k is sum x_i x_(i+k) / sum x_i^2 of the deviations from the
/// mean. White noise gives 1; a sine of period 100 about a fifth of its
/// period, 20 (cos(2 pi 20 / 100) = 0.31, at lag 19 still 0.37).
/// Missing values (NaN, see hasGaps) take no part: the mean, the
/// variance and each lag's sum run over the present values and the lag
/// pairs of present values, and the tenth is of the present values.
int defaultTheilerWindow(std::span<const float> values);

/// The Theiler window an analysis of `values` uses: `given` when there is
/// one, else defaultTheilerWindow(values). Every part of the analysis
/// takes its window from here, so none chooses another.
int theilerWindowOf(std::span<const float> values, std::optional<int> given);

/// The first lag 1 .. maxLag at which the autocorrelation (as above) falls
/// below 1/e, or nothing when it stays at or above 1/e up to maxLag or the
/// series has fewer than 3 values or no spread. defaultTheilerWindow is
/// this with maxLag a tenth of the series, capped there when nothing. A
/// sine of period 100 with maxLag 50 gives 20; with maxLag 10, nothing.
std::optional<int> firstLagBelowInverseE(std::span<const float> values, int maxLag);

/// Segments of the stationarity check.
inline constexpr int kStationaritySegments = 10;
/// The series is taken as drifting when more than half of its variance is
/// the variation of the segments' means (a stationary series of many
/// correlation times has nearly none; a random walk some nine tenths), or
/// when one segment's variance is more than kVarianceRatio times another's.
inline constexpr double kMeanDriftShare = 0.5;
inline constexpr double kVarianceRatio = 10.0;

struct StationarityCheck {
  bool ok = true;
  /// The share of the variance that lies between the segments' means.
  double meanDriftShare = 0.0;
  /// The largest segment variance over the smallest.
  double varianceRatio = 1.0;
  /// The end-point mismatch: (x_N - x_1)^2 and the same for the first
  /// differences, over the sum of squared deviations from the mean
  /// (Schreiber and Schmitz 2000); a large one makes the periodic
  /// continuation that the Fourier transform assumes jump, which IAAFT
  /// surrogates then imitate.
  double endMismatch = 0.0;
  /// The finding in words: what fails, or what was checked.
  std::string note;
};

/// Checks `values` (at least 2 * kStationaritySegments of them; fewer are
/// taken as stationary, nothing being measurable).
StationarityCheck checkStationarity(std::span<const float> values);

}  // namespace corrsum::report
