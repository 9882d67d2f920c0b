// The space-time separation plot's numbers (Provenzale, Smith, Vio and
// Murante 1992; Kantz and Schreiber, ch. 6.4): how close pairs of delay
// vectors come as a function of how far apart in time they lie. Where the
// contours still rise with dt, temporal correlation rather than the
// attractor's geometry brings pairs together, and such pairs must be left
// out of the correlation sum (the Theiler window W must reach past that).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "report/outcome.h"

namespace corrsum::report {

/// The contours: 1, 5, 10 and 50 % of the pairs.
inline constexpr std::array<double, 4> kSpaceTimePercents{1.0, 5.0, 10.0, 50.0};
/// At most this many separations are evaluated (spread evenly when the
/// largest dt is greater) and at most this many pairs per separation (taken
/// at an even stride through the series): the contours need hundreds of
/// pairs, not millions.
inline constexpr int kSpaceTimeSeparations = 400;
inline constexpr int kSpaceTimePairsPerSeparation = 20000;

struct SpaceTimeSeparation {
  /// The time separations dt, increasing, from 1.
  std::vector<int> separations;
  /// Per entry of kSpaceTimePercents, per separation: the distance.
  std::vector<std::vector<double>> distances;
};

/// The largest dt worth drawing for `vectors` delay vectors: a quarter of
/// them (so the largest dt still has three quarters as many pairs as dt = 1),
/// at most 2000. spaceTimeReach(5000) is 1250; spaceTimeReach(100000) 2000.
int spaceTimeReach(long long vectors);

/// For the delay vectors (x(i), x(i + T), .., x(i + (m - 1) T)) of
/// `values` and each dt, the distance (Euclidean, as the curves' r) within
/// which p % of the pairs (i, i + dt) lie: the smallest pair distance d such
/// that at least p % of the pairs are at d or closer. With x = 0, 1, 2, ..
/// every pair at dt lies at dt sqrt(m), so every contour is dt sqrt(m).
/// Separations run 1 .. spaceTimeReach(vectors); fails, saying why, with
/// fewer than four vectors or m or T below 1.
Outcome<SpaceTimeSeparation> spaceTimeSeparation(std::span<const float> values, int m, int t);

}  // namespace corrsum::report
