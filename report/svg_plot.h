// The figure: ln C against ln r for every dimension, and the local slopes
// against ln r with each scaling region and the converged value marked.
// Written as plain SVG text: self-contained (no scripts, fonts or links),
// so any browser shows it, and the same input gives the same bytes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/curve_file.h"
#include "report/dimension_estimate.h"

namespace corrsum::report {

/// What the figure shows of one curve.
struct PlotCurve {
  int ndim = 0;
  std::vector<CurvePoint> points;
  /// One per point; NaN where the slope window does not fit.
  std::vector<double> slopes;
  std::optional<DimensionEstimate> estimate;
};

/// The local slopes of one surrogate curve.
struct PlotSlopes {
  int ndim = 0;
  std::vector<CurvePoint> points;
  std::vector<double> slopes;
};

struct PlotInput {
  /// "henon.tms: N = 5000, T = 1".
  std::string title;
  /// The data's curves, in increasing NDIM.
  std::vector<PlotCurve> curves;
  /// The surrogates' local slopes, any number per dimension.
  std::vector<PlotSlopes> surrogateSlopes;
  std::optional<double> convergedValue;
};

/// The colour of the index-th of `count` dimensions: evenly spaced along a
/// rainbow-like scale from blue through green and orange to red (the
/// "turbo" map of Mikhailov 2019, without its darkest ends), so that
/// neighbouring dimensions differ in hue and the order reads as a
/// progression; 12 and more stay apart. "#rrggbb".
std::string colourOf(std::size_t index, std::size_t count);

/// Tick positions for an axis from lo to hi: the multiples within [lo, hi]
/// of the smallest step of 1, 2 or 5 times a power of ten that cuts the
/// axis into at most `target` intervals; `decimals` digits after the point
/// show every tick exactly. niceTicks(-5.6, 0.4, 6) gives -5, -4, ..,
/// 0 with 0 decimals; niceTicks(0, 1.8, 6) gives 0, 0.5, 1, 1.5 with 1.
struct AxisTicks {
  std::vector<double> values;
  int decimals = 0;
};
AxisTicks niceTicks(double lo, double hi, int target);

/// The whole SVG document: the title; the upper panel draws each curve in
/// its dimension's colour, thicker over its scaling region; the lower panel
/// draws, behind the data's local slopes, the surrogates' as a grey band
/// (per dimension, from the lowest to the highest surrogate slope at each
/// ln r), and the converged value as a dashed line; a strip below gives
/// each dimension's region a row of its own, so no two overlap. Curves
/// without finite points are left out.
std::string renderPlotSvg(const PlotInput& input);

}  // namespace corrsum::report
