#include "report/analysis/least_squares.h"

#include <cmath>
#include <cstddef>

namespace corrsum::report {
namespace {

// One fit for doubles in two spans and for curve points alike: x(i) and
// y(i) give the i-th point. The residuals take a second pass only when
// their error is wanted (the local slopes, fitted at every row, do not).
template <class X, class Y>
LineFit fitPoints(std::size_t count, X x, Y y, bool withError) {
  const double n = static_cast<double>(count);
  double meanX = 0.0;
  double meanY = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    meanX += x(i);
    meanY += y(i);
  }
  meanX /= n;
  meanY /= n;
  LineFit fit;
  double sxy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double dx = x(i) - meanX;
    fit.spreadX += dx * dx;
    sxy += dx * (y(i) - meanY);
  }
  fit.slope = sxy / fit.spreadX;
  if (withError && count > 2) {
    double rss = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
      const double r = y(i) - meanY - fit.slope * (x(i) - meanX);
      rss += r * r;
    }
    fit.slopeError = std::sqrt(rss / (n - 2.0) / fit.spreadX);
  }
  return fit;
}

}  // namespace

LineFit fitLine(std::span<const double> xs, std::span<const double> ys) {
  return fitPoints(
      xs.size(), [&](std::size_t i) { return xs[i]; }, [&](std::size_t i) { return ys[i]; }, true);
}

double leastSquaresSlope(std::span<const CurvePoint> points) {
  return fitPoints(
             points.size(), [&](std::size_t i) { return points[i].lnR; }, [&](std::size_t i) { return points[i].lnC; },
             false)
      .slope;
}

double standardError(std::span<const double> values) {
  if (values.size() < 2) return 0.0;
  double mean = 0.0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1) / static_cast<double>(values.size()));
}

double inQuadrature(std::initializer_list<double> errors) {
  double squares = 0.0;
  for (const double e : errors) squares += e * e;
  return std::sqrt(squares);
}

}  // namespace corrsum::report
