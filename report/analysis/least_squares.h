// Straight lines by least squares, the standard error of a mean and errors
// combined in quadrature: the one implementation behind every local slope,
// dimension, trend with NDIM and error bar of the analysis, so that they
// all round the same way, on every processor.
//
// Sums are formed around the means (x - mean x), never as sum x^2 - n
// mean^2, so that a run of nearby ln r (a window of 31 rows within 0.15)
// loses no digits. Worked example: the points (1, 1), (2, 3), (3, 4) have
// means 2 and 8/3, Sxx = 2, Sxy = 3, slope 1.5; the residuals -1/6, 1/3,
// -1/6 leave RSS = 1/6, so the slope's standard error is
// sqrt(RSS / (n - 2) / Sxx) = sqrt(1/12) = 0.2887.
#pragma once

#include <initializer_list>
#include <span>

#include "report/analysis/curve_point.h"

namespace corrsum::report {

/// A line fitted to n points.
struct LineFit {
  /// Sxy / Sxx: NaN when the x do not spread (Sxx = 0) or a value is NaN.
  double slope = 0.0;
  /// The slope's standard error from the residuals, sqrt(RSS / (n - 2) /
  /// Sxx); 0 for two points, which the line fits exactly.
  double slopeError = 0.0;
  /// Sxx, the sum of the squared deviations of x from its mean.
  double spreadX = 0.0;
};

/// The least-squares line of `ys` on `xs` (as many, at least two).
LineFit fitLine(std::span<const double> xs, std::span<const double> ys);

/// The least-squares slope of ln C on ln r through all `points` (at least
/// two, with distinct ln r); points on ln C = D ln r + c give D.
double leastSquaresSlope(std::span<const CurvePoint> points);

/// The standard error of the mean of `values`: their sample standard
/// deviation over sqrt(n); 0 for fewer than two. {1, 2, 3} gives
/// sqrt(1 / 3) = 0.5774.
double standardError(std::span<const double> values);

/// Independent errors combined: sqrt(a^2 + b^2 + ...), summed in the order
/// given. Formed from additions, products and a square root, each rounded
/// once as IEEE arithmetic requires, rather than by std::hypot, whose last
/// bit the C library leaves to each processor (it differs between x86-64
/// and aarch64): an error bar must read the same on every machine.
/// inQuadrature({0.3, 0.4}) is 0.5.
double inQuadrature(std::initializer_list<double> errors);

}  // namespace corrsum::report
