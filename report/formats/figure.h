// The report's figures, drawn once through cairo and written as SVG, PNG or
// PDF: the correlation integral with its local slopes, and the space-time
// separation plot.
//
// Drawn so that every viewer shows the same picture: nothing is clipped by
// the renderer (lines are cut at the panel's edges here), nothing is
// translucent (pale colours are mixed with the white page instead), and
// text is drawn as outlines rather than font glyphs, which some SVG
// renderers (ImageMagick's own) leave out. Every label is measured and
// kept inside the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/curve_point.h"
#include "report/analysis/dimension_estimate.h"
#include "report/analysis/space_time.h"
#include "report/formats/report_table.h"

namespace corrsum::report {

enum class FigureFormat { kSvg, kPng, kPdf };

/// The format a figure's file name asks for by its extension, in any case:
/// "run/fig.SVG" gives kSvg, "a.png" kPng, "a.pdf" kPdf, "a.eps" or "a"
/// nothing.
std::optional<FigureFormat> figureFormatOf(std::string_view path);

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

/// A stretch of ln r, lo < hi.
struct LnRRange {
  double lo = 0.0;
  double hi = 0.0;
};

/// The figure's content. Everything past `curves` is optional: a field
/// left empty is simply not drawn, so the analysis can fill in what it
/// knows.
struct PlotInput {
  /// "henon.tms: N = 5000, T = 1".
  std::string title;
  /// The data's curves, in increasing NDIM.
  std::vector<PlotCurve> curves;
  /// The surrogates' local slopes, any number per dimension.
  std::vector<PlotSlopes> surrogateSlopes;
  std::optional<double> convergedValue;
  /// ln r below which the curves are shaped by noise: a dotted vertical
  /// line in both panels.
  std::optional<double> noiseLnR;
  /// The stretch of ln r common to all dimensions: a pale background in
  /// the slopes' panel.
  std::optional<LnRRange> commonRange;
  /// The Theiler window used, in samples: named under the title.
  std::optional<int> theilerWindow;
  /// The conclusion in words, written under the title (wrapped to the
  /// page's width).
  std::optional<std::string> conclusion;
  /// --delay auto: the mutual information I(tau) for tau = 0, 1, .. in
  /// nats and the chosen delay, drawn in a panel of their own under the
  /// regions' strip, the chosen lag as a dashed vertical line.
  std::vector<double> delayInformation;
  std::optional<int> chosenDelay;
  /// Cao's E1(m) and E2(m) for m = 1, 2, .. (nothing where undefined): a
  /// panel of their own, with the suggested m as a dashed vertical line.
  std::vector<std::optional<double>> caoE1, caoE2;
  std::optional<int> caoDimension;
};

struct SpaceTimePlotInput {
  std::string title;
  /// The contours, one per entry of kSpaceTimePercents.
  SpaceTimeSeparation separation;
  /// The Theiler window, drawn as a vertical line at dt = W.
  std::optional<int> theilerWindow;
};

/// A text as drawn: its top-left corner and size in page units (1/72 inch
/// for SVG and PDF, one pixel for PNG).
struct PlacedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

/// A drawn figure: the file's bytes (empty with `error` set when cairo
/// failed), the page's size and every text placed on it.
struct RenderedFigure {
  std::string bytes;
  std::string error;
  double width = 0.0;
  double height = 0.0;
  std::vector<PlacedText> texts;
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

/// The correlation figure, 900 units wide: the title (and the conclusion
/// and W when given); the upper panel draws each curve in its dimension's
/// colour, thicker and paler beneath over its scaling region; the lower
/// panel draws, behind the data's local slopes, the surrogates' as a grey
/// band (per dimension, from the lowest to the highest surrogate slope at
/// each ln r), and the converged value as a dashed line; a strip below
/// gives each dimension's region a row of its own, so no two overlap; the
/// mutual information's panel and Cao's follow when given.
/// Curves without finite points are left out. Same input, same bytes.
RenderedFigure renderPlot(const PlotInput& input, FigureFormat format);

/// The space-time separation plot: distance against dt, one line per
/// contour, W as a dashed vertical line when known.
RenderedFigure renderSpaceTimePlot(const SpaceTimePlotInput& input, FigureFormat format);

/// The figure of what a report states: the data's curves with their
/// scales and the verdict, and with surrogates their local slopes where the
/// slope window holds enough pairs, as for the data (the sparse bottom of a
/// surrogate's curve says nothing); `options` as the analysis used them.
PlotInput plotOf(const ReportContent& content, const AnalysisOptions& options);

}  // namespace corrsum::report
