/*
 * Computes local slopes by least squares over a centred sliding window, leaving NaN wherever the
 * window would cross either end.
 */
#include "report/analysis/local_slopes.h"

#include <cmath>
#include <cstddef>

namespace corrsum::report {

std::vector<double> localSlopes(std::span<const CurvePoint> points, int window) {
  std::vector<double> slopes(points.size(), std::nan(""));
  // An even window rounds up to odd: a window of 4 gives half 2 and width 5.
  const std::size_t half = static_cast<std::size_t>(window / 2);
  const std::size_t width = 2 * half + 1;
  if (points.size() < width) return slopes;
  for (std::size_t i = half; i + half < points.size(); ++i) {
    slopes[i] = leastSquaresSlope(points.subspan(i - half, width));
  }
  return slopes;
}

}  // namespace corrsum::report
