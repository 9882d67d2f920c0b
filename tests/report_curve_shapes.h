// Synthetic curves for the estimator's tests: ln C from a prescribed local
// slope, so the right answer is known.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "report/files/curve_file.h"

namespace corrsum::testing {

/// A curve from its local slope s(x) on a grid of 0.005 in ln r (about the
/// spacing of corrsum's rows), integrated and shifted so that its top is
/// ln C = `top`.
inline std::vector<report::CurvePoint> curveOfSlope(double from, double to,
                                                    const std::function<double(double)>& slope,
                                                    double top = 0.0) {
  std::vector<report::CurvePoint> pts;
  double y = 0.0;
  const int n = static_cast<int>(std::lround((to - from) / 0.005));
  for (int i = 0; i <= n; ++i) {
    const double x = from + 0.005 * i;
    if (i > 0) y += 0.005 * slope(x - 0.0025);
    pts.push_back({x, y});
  }
  for (report::CurvePoint& p : pts) p.lnC += top - y;
  return pts;
}

/// Slope `d` from -4 to -1; below, a slope rising as the bottom gets
/// sparse; above, a slope falling to 0 as C saturates.
inline double threePartSlope(double x, double d = 1.5) {
  if (x < -4.0) return d + (-4.0 - x);
  if (x > -1.0) return d * std::exp(-2.0 * (x + 1.0));
  return d;
}

}  // namespace corrsum::testing
