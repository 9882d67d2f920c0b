// The largest correlation dimension N points can show (Eckmann and Ruelle
// 1992): a scaling region of one decade of r (r / size <= 0.1) needs at
// least one pair at its bottom, N^2 / 2 (0.1)^D >= 1 roughly, so a
// dimension estimated from N points cannot exceed about 2 log10 N.
//
// Worked example: N = 10000 gives D_max = 8. D = 2.05 is well below it;
// D = 7.6 is near it (above 8 - 0.5), so the data alone cannot tell it
// from a larger one; D = 7.6 needs N = 10^(7.6 / 2) = 6310 points at the
// least, and 10^((7.6 + 0.5) / 2) = 10^4.05 = 11220.2, so 11221, for D to
// lie clear of the limit.
#pragma once

#include <string>

namespace corrsum::report {

/// An estimate is near the limit when D > D_max - kEckmannRuelleMargin: half
/// a dimension is about the systematic error of a correlation dimension read
/// off a one-decade region, so within it the estimate may be the limit
/// itself.
inline constexpr double kEckmannRuelleMargin = 0.5;

enum class LimitStanding { below, near, above };

/// "below", "near" or "above".
std::string limitStandingName(LimitStanding standing);

struct EckmannRuelleCheck {
  /// 2 log10 N.
  double limit = 0.0;
  /// above: D >= limit; near: limit - kEckmannRuelleMargin < D < limit;
  /// below otherwise.
  LimitStanding standing = LimitStanding::below;
  /// 10^(D / 2): the fewest points whose limit reaches D.
  double pointsAtLimit = 0.0;
  /// 10^((D + kEckmannRuelleMargin) / 2), sqrt(10) = 3.16 times as many:
  /// the points for which D is clear of the limit (no longer near it).
  double pointsNeeded = 0.0;
  /// The finding in words: "D = 7.60 is near the limit 2 log10 N = 8.00 of
  /// 10000 points; 11221 points would put it clear of the limit"; "below"
  /// says only where D stands.
  std::string note;
};

/// The limit for `points` points (at least 2) and where `dimension` (>= 0)
/// stands against it; see the worked example above.
EckmannRuelleCheck checkEckmannRuelle(double dimension, double points);

}  // namespace corrsum::report
