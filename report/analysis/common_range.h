// The scales at which the compared embedding dimensions are read: where
// noise takes over at small r, and the one stretch of ln r above it on
// which every compared dimension has a plateau.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/analysis/dimension_estimate.h"
#include "report/analysis/scaling_region.h"

namespace corrsum::report {

/// Below the noise scale a curve counts the noise, whose dimension is the
/// embedding dimension: the local slopes rise by about 1 per added
/// dimension. A rise of more than half of that per dimension, fitted over
/// the compared dimensions at one ln r, marks the scale as noise-dominated;
/// a deterministic plateau rises by 0 once the embedding suffices.
inline constexpr double kNoiseRise = 0.5;

/// What the search over the compared dimensions found.
struct CommonRange {
  /// ln r where all compared curves have local slopes backed by enough
  /// pairs and below the saturated top (empty when there is no such
  /// stretch).
  std::optional<double> usableLow, usableHigh;
  /// The noise scale: the largest ln r in the usable stretch at which the
  /// local slopes still rise with NDIM like noise; nothing when no ln r
  /// does.
  std::optional<double> noiseLnR;
  /// No plateau at any scale the data show: the slopes rise with NDIM like
  /// noise (by more than kNoiseRise per dimension) up to the largest usable
  /// ln r, and by more than half of that at every ln r of the usable
  /// stretch.
  bool noiseEverywhere = false;
  /// The common range in ln r, when found.
  std::optional<double> low, high;
  /// Without a range: why, in words.
  std::string reason;
};

/// The local slope of a curve at `lnR` by linear interpolation between its
/// points (whose ln r increase), or NaN outside its defined slopes.
double slopeAt(const CurveAnalysis& curve, double lnR);

/// Finds the noise scale and the common range of the compared `curves`
/// (increasing NDIM, at least two, each with its points and local slopes;
/// `pairs` holds each curve's pair count). The grid is the first curve's
/// points inside the usable stretch; at each, the rise of the slopes with
/// NDIM is their least-squares slope against NDIM. Above the noise scale
/// the range is found as a single curve's scaling region is (see
/// findScalingRegion), with the flatness of a stretch the worst of the
/// compared curves' and every curve's slopes kept within its own core band
/// when the range grows. Linear in the grid points for a fixed number of
/// dimensions (sliding minima and maxima).
/// For example two curves with slopes 1.2 above ln r = -3 and 1.2 + m
/// below (noise) give noiseLnR just below -3 and the range above it.
CommonRange findCommonRange(std::span<const CurveAnalysis> curves, std::span<const double> pairs, int window,
                            const RegionOptions& options);

}  // namespace corrsum::report
