// The correlation figure: the curves of ln C against ln r, their local
// slopes against the surrogates', the scaling regions, and the delay's and
// Cao's panels when given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/analysis/curve_point.h"
#include "report/analysis/dimension_estimate.h"
#include "report/formats/figure.h"
#include "report/formats/report_table.h"
#include "report/outcome.h"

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

/// The correlation figure, 900 units wide: the title (and the conclusion
/// and W when given); the upper panel draws each curve in its dimension's
/// colour, thicker and paler beneath over its scaling region; the lower
/// panel draws, behind the data's local slopes, the surrogates' as a grey
/// band (per dimension, from the lowest to the highest surrogate slope at
/// each ln r), and the converged value as a dashed line; a strip below
/// gives each dimension's region a row of its own, so no two overlap; the
/// mutual information's panel and Cao's follow when given.
/// Curves without finite points are left out. Same input, same bytes.
/// Fails with "cannot draw the figure: " and cairo's reason.
Outcome<RenderedFigure> renderPlot(const PlotInput& input, FigureFormat format);

/// The figure of what a report states: the data's curves with their
/// scales and the verdict (in the words of `content.names`), and with
/// surrogates their local slopes where the slope window holds enough pairs,
/// as for the data (the sparse bottom of a surrogate's curve says nothing);
/// `options` as the analysis used them.
PlotInput plotOf(const ReportContent& content, const AnalysisOptions& options);

}  // namespace corrsum::report
