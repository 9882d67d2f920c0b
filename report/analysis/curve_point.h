// The point of a correlation-integral curve that every part of the
// analysis works on, whichever way the curve came: read from corrsum's
// curve files or counted here from a series.
#pragma once

namespace corrsum::report {

/// One distinct row of a curve: ln r and ln C(r), natural logarithms.
/// The row " -0.6891631      0.0000000E+00" of a curve file is the point
/// (-0.6891631, 0): the largest distances, where every pair is closer.
struct CurvePoint {
  double lnR = 0.0;
  double lnC = 0.0;
};

}  // namespace corrsum::report
