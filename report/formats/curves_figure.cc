#include "report/formats/curves_figure.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "report/analysis/number_text.h"
#include "report/formats/figure_page.h"
#include "report/formats/figure_surface.h"

namespace corrsum::report {
namespace {

using namespace layout;
using namespace drawing;

// The points of one curve from `first` to `last` (its ln C, or `ys` when
// given, NaN past their end) as unbroken runs of finite values.
std::vector<std::vector<Point>> runs(const Panel& p, const std::vector<CurvePoint>& pts,
                                     const std::vector<double>* ys, std::size_t first, std::size_t last) {
  return unbrokenRuns(first, std::min(last + 1, pts.size()), [&](std::size_t i) -> std::optional<Point> {
    const double y = ys ? (i < ys->size() ? (*ys)[i] : std::nan("")) : pts[i].lnC;
    if (!std::isfinite(y) || !std::isfinite(pts[i].lnR)) return std::nullopt;
    return Point{p.px(pts[i].lnR), p.py(y)};
  });
}

// The delay's panel: I(tau) with the chosen lag dashed.
void drawDelayPanel(Page& page, const Panel& p, const PlotInput& input) {
  page.text("Mutual information of x(t) and x(t + tau)", kLeft, p.top - kHeadingRaise, kHeadingSize);
  axes(page, p, "delay tau (samples)", "I(tau) in nats", 10);
  std::vector<Point> line;
  for (std::size_t tau = 0; tau < input.delayInformation.size() && static_cast<double>(tau) <= p.x.hi; ++tau) {
    if (std::isfinite(input.delayInformation[tau]))
      line.push_back(Point{p.px(static_cast<double>(tau)), p.py(input.delayInformation[tau])});
  }
  page.polyline(p, line, dimensionColour(0, 1), 1.5);
  if (input.chosenDelay) {
    const double xd = p.px(*input.chosenDelay);
    page.polyline(p, {{xd, p.top}, {xd, p.bottom}}, kBlack, 1.2, true);
    page.legendEntry(kRight - kRightLegendInset, p.top + kLegendFirstRow, kBlack, 1.2, true, "chosen T = " + std::to_string(*input.chosenDelay));
  }
  frame(page, p);
}

// Cao's panel: E1 and E2 against m, with the suggested m dashed.
void drawCaoPanel(Page& page, const Panel& p, const PlotInput& input) {
  page.text("Cao's E1 and E2 against the embedding dimension m", kLeft, p.top - kHeadingRaise, kHeadingSize);
  // Whole m only: ticks one apart up to 10 dimensions.
  axes(page, p, "embedding dimension m", "E1, E2", std::max(1, std::min(10, static_cast<int>(p.x.hi - p.x.lo) + 1)));
  // E = 1 is where E1 saturates and where E2 of a stochastic series lies.
  page.polyline(p, {{kLeft, p.py(1.0)}, {kRight, p.py(1.0)}}, kMuted, 1.0, true);
  const auto draw = [&](const std::vector<std::optional<double>>& values, Rgb colour) {
    const std::vector<std::vector<Point>> pieces =
        unbrokenRuns(0, values.size(), [&](std::size_t m) -> std::optional<Point> {
          if (!values[m] || !std::isfinite(*values[m])) return std::nullopt;
          return Point{p.px(static_cast<double>(m + 1)), p.py(*values[m])};
        });
    // A marker at each value inside the panel, then the lines through them.
    for (const auto& piece : pieces) {
      for (const Point& at : piece) {
        if (at.y >= p.top && at.y <= p.bottom) page.rect(at.x - 3, at.y - 3, 6, 6, colour, true);
      }
    }
    for (const auto& piece : pieces) page.polyline(p, piece, colour, 1.5);
  };
  const Rgb e1 = dimensionColour(0, 2), e2 = dimensionColour(1, 2);
  draw(input.caoE1, e1);
  draw(input.caoE2, e2);
  // Lower right, below E = 1, where the curves seldom run once saturated.
  double ly = p.bottom - kLegendFirstRow - kLineStep * (input.caoDimension ? 2 : 1);
  page.legendEntry(kRight - kRightLegendInset, ly, e1, 1.5, false, "E1");
  ly += kLineStep;
  page.legendEntry(kRight - kRightLegendInset, ly, e2, 1.5, false, "E2");
  if (input.caoDimension) {
    const double xm = p.px(*input.caoDimension);
    page.polyline(p, {{xm, p.top}, {xm, p.bottom}}, kBlack, 1.2, true);
    ly += kLineStep;
    page.legendEntry(kRight - kRightLegendInset, ly, kBlack, 1.2, true, "suggested m = " + std::to_string(*input.caoDimension));
  }
  frame(page, p);
}

// The panels' ranges: ln r and ln C over every point, and the top of the
// slopes' panel.
struct PlotScales {
  Range x;
  Range lnC;
  double slopeTop = 0.0;
};
PlotScales plotScales(const PlotInput& input) {
  const std::vector<PlotCurve>& curves = input.curves;
  const std::optional<double> convergedValue = input.convergedValue;
  PlotScales scales;
  Range& x = scales.x;
  Range& lnC = scales.lnC;
  double& slopeTop = scales.slopeTop;
  double largestSlope = 0.0;
  for (const PlotCurve& c : curves) {
    for (const CurvePoint& p : c.points) {
      x.take(p.lnR);
      lnC.take(p.lnC);
    }
    for (double s : c.slopes) {
      if (std::isfinite(s)) largestSlope = std::max(largestSlope, s);
    }
    if (c.estimate) slopeTop = std::max(slopeTop, c.estimate->dimension);
  }
  if (convergedValue) slopeTop = std::max(slopeTop, *convergedValue);
  // The surrogates' level belongs on the scale too: the figure is there to
  // show the data's slopes below it. Their upper tenth (the sparse bottom's
  // wild slopes) is left above the panel.
  std::vector<double> surrogateSlopes;
  for (const PlotSlopes& s : input.surrogateSlopes) {
    for (double v : s.slopes) {
      if (std::isfinite(v)) surrogateSlopes.push_back(v);
    }
  }
  double surrogateTop = 0.0;
  if (!surrogateSlopes.empty()) {
    const std::size_t k = surrogateSlopes.size() * 9 / 10;
    std::nth_element(surrogateSlopes.begin(), surrogateSlopes.begin() + static_cast<std::ptrdiff_t>(k),
                     surrogateSlopes.end());
    surrogateTop = std::min(1.15 * surrogateSlopes[k], 20.0);
  }
  // The slopes run wild in the sparse bottom; the estimates set the scale,
  // and what lies far above them is cut off.
  slopeTop = slopeTop > 0.0 ? 1.6 * slopeTop : std::max(1.0, std::min(largestSlope, 10.0));
  slopeTop = std::max(slopeTop, surrogateTop);
  return scales;
}

// The conclusion cut into lines that fit the page, measured on a scratch
// surface: their number sets where the panels begin.
std::vector<std::string> conclusionLinesOf(const PlotInput& input) {
  std::vector<std::string> conclusionLines;
  if (input.conclusion && !input.conclusion->empty()) {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    std::vector<PlacedText> ignored;
    Page measure(cr, ignored);
    // "5 %" stays on one line: the space before a per cent sign does not break.
    std::string text = *input.conclusion;
    for (std::size_t at = text.find(" %"); at != std::string::npos; at = text.find(" %", at + 2)) {
      text.replace(at, 1, "\u00a0");
    }
    conclusionLines = measure.wrapped(text, kWidth - 2 * kMargin - 20, kFontSize);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
  }
  return conclusionLines;
}

// The data's curves in the upper panel, each region drawn under its curve.
void drawCurves(Page& page, const Panel& upper, const std::vector<PlotCurve>& curves) {
  const std::size_t n = curves.size();
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    if (c.points.empty()) continue;
    const Rgb colour = dimensionColour(i, n);
    // The region first, thick and pale, with the curve drawn over it.
    if (c.estimate) {
      std::size_t first = c.points.size(), last = 0;
      for (std::size_t k = 0; k < c.points.size(); ++k) {
        if (c.points[k].lnR >= c.estimate->lnRLow && c.points[k].lnR <= c.estimate->lnRHigh) {
          first = std::min(first, k);
          last = k;
        }
      }
      if (first < c.points.size()) {
        for (const auto& run : runs(upper, c.points, nullptr, first, last)) {
          page.polyline(upper, run, paler(colour, 0.45), 5.0);
        }
      }
    }
    for (const auto& run : runs(upper, c.points, nullptr, 0, c.points.size() - 1)) {
      page.polyline(upper, run, colour, 1.5);
    }
  }

}

// The surrogates' bands in the lower panel; returns the dimensions drawn.
std::vector<int> drawSurrogateBands(Page& page, const Panel& lower, const std::vector<PlotSlopes>& surrogateSlopes) {
  // The surrogates' band per dimension: at each ln r (surrogates share
  // the data's values, hence its scale and sampled ln r), the lowest and
  // the highest of their local slopes.
  std::vector<int> bandDims;
  for (const PlotSlopes& s : surrogateSlopes) {
    if (std::find(bandDims.begin(), bandDims.end(), s.ndim) == bandDims.end()) bandDims.push_back(s.ndim);
  }
  for (int m : bandDims) {
    std::vector<std::pair<double, std::pair<double, double>>> band;  // ln r -> (lo, hi)
    for (const PlotSlopes& s : surrogateSlopes) {
      if (s.ndim != m) continue;
      for (std::size_t i = 0; i < s.points.size() && i < s.slopes.size(); ++i) {
        if (!std::isfinite(s.slopes[i]) || !std::isfinite(s.points[i].lnR)) continue;
        band.push_back({s.points[i].lnR, {s.slopes[i], s.slopes[i]}});
      }
    }
    std::sort(band.begin(), band.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<double, std::pair<double, double>>> merged;
    for (const auto& p : band) {
      if (!merged.empty() && merged.back().first == p.first) {
        merged.back().second.first = std::min(merged.back().second.first, p.second.first);
        merged.back().second.second = std::max(merged.back().second.second, p.second.second);
      } else {
        merged.push_back(p);
      }
    }
    if (merged.size() < 2) continue;
    // Held inside the panel, as the lines are.
    const auto at = [&](double lnR, double slope) {
      return Point{std::clamp(lower.px(lnR), kLeft, kRight), std::clamp(lower.py(slope), lower.top, lower.bottom)};
    };
    std::vector<Point> outline;
    for (const auto& p : merged) outline.push_back(at(p.first, p.second.second));
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) outline.push_back(at(it->first, it->second.first));
    page.polygon(outline, kBand);
  }
  return bandDims;
}

// The legends of both panels.
void drawLegends(Page& page, const Panel& upper, const Panel& lower, const PlotInput& input,
                 const std::vector<int>& bandDims) {
  const std::vector<PlotCurve>& curves = input.curves;
  const std::size_t n = curves.size();
  const std::optional<double> convergedValue = input.convergedValue;
  // Legends in the upper-left corners: ln C rises to the right, and the
  // slopes stay near the estimates on the left while on the right they
  // swing as C saturates.
  double ly = upper.top + kLegendFirstRow;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    page.legendEntry(kLeft + kLegendInset, ly, dimensionColour(i, n), 2.0, false, "NDIM " + std::to_string(curves[i].ndim));
    ly += kLineStep;
  }
  const double lx = kLeft + kLegendInset;
  ly = lower.top + kLegendFirstRow;
  if (!bandDims.empty()) {
    page.legendEntry(lx, ly, kBand, 10.0, false,
                     "IAAFT surrogates, NDIM " + std::to_string(bandDims.front()) +
                         (bandDims.size() > 1 ? " to " + std::to_string(bandDims.back()) : std::string()));
    ly += kLineStep;
  }
  if (convergedValue) {
    page.legendEntry(lx, ly, kBlack, 1.2, true, "converged D = " + fixedText(*convergedValue));
    ly += kLineStep;
  }
  if (input.noiseLnR) {
    page.legendEntry(lx, ly, kMuted, 1.0, true, "noise scale, ln r = " + fixedText(*input.noiseLnR, 2));
    ly += kLineStep;
  }
  if (input.commonRange) {
    page.legendEntry(lx, ly, kCommon, 10.0, false, "range common to all dimensions");
  }

}

// The strip of scaling regions under the panels.
void drawRegionStrip(Page& page, const Panel& lower, double stripTop, const std::vector<PlotCurve>& curves) {
  const std::size_t n = curves.size();
  // The regions' strip: one row per dimension on the shared ln r axis.
  page.text("Scaling regions (bar: ln r range; label: D)", kLeft, stripTop - kStripHeadingRaise, kHeadingSize);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    const double y = stripTop + kStripRow * static_cast<double>(i) + kStripRow / 2;
    page.text("NDIM " + std::to_string(c.ndim), kLeft - kTickLabelGap, y + kTextDrop, kFontSize, Page::Anchor::kEnd);
    if (!c.estimate) {
      page.text("no scaling region", kLeft + 4, y + 4, kFontSize, Page::Anchor::kStart, kMuted);
      continue;
    }
    const double x1 = std::clamp(lower.px(c.estimate->lnRLow), kLeft, kRight);
    const double x2 = std::clamp(lower.px(c.estimate->lnRHigh), kLeft, kRight);
    page.line({x1, y}, {x2, y}, dimensionColour(i, n), 8.0);
    const std::string text = fixedText(c.estimate->dimension) + " +- " + fixedText(c.estimate->uncertainty) +
                             (c.estimate->drifting ? " (drifting)" : "") +
                             (c.estimate->changingBelow ? " (changing below)" : "");
    // Right of the bar when it fits there, else left of it, else as far
    // right as the page allows.
    const double w = page.textWidth(text, kFontSize);
    const double right = kWidth - kMargin;
    if (x2 + 6 + w <= right) page.text(text, x2 + 6, y + 4, kFontSize);
    else if (x1 - 6 - w >= kLeft) page.text(text, x1 - 6, y + 4, kFontSize, Page::Anchor::kEnd);
    else page.text(text, right, y + 4, kFontSize, Page::Anchor::kEnd);
  }
}

}  // namespace

Outcome<RenderedFigure> renderPlot(const PlotInput& input, FigureFormat format) {
  const std::vector<PlotCurve>& curves = input.curves;
  const std::optional<double> convergedValue = input.convergedValue;
  const std::size_t n = curves.size();
  const PlotScales scales = plotScales(input);
  const Range& x = scales.x;
  const Range& lnC = scales.lnC;
  const double slopeTop = scales.slopeTop;

  // The lines under the title set where the panels begin.
  std::vector<std::string> headLines;
  if (input.theilerWindow) headLines.push_back("Theiler window W = " + std::to_string(*input.theilerWindow));
  const std::vector<std::string> conclusionLines = conclusionLinesOf(input);
  const double headRoom = kLineStep * static_cast<double>(headLines.size() + conclusionLines.size());
  const double upperTop = kPanelsTop + headRoom;
  const double lowerTop = upperTop + kPanelHeight + kPanelGap;
  const double stripTop = lowerTop + kPanelHeight + kPanelFoot;
  Panel upper{upperTop, upperTop + kPanelHeight, padded(x, -1.0, 0.0), padded(lnC, -1.0, 0.0)};
  Panel lower{lowerTop, lowerTop + kPanelHeight, upper.x, Range{0.0, slopeTop}};
  double height = stripTop + kStripRow * static_cast<double>(std::max<std::size_t>(n, 1)) + kStripFoot;
  // The delay's and Cao's panels, each under the last.
  std::optional<Panel> delayPanel, caoPanel;
  if (!input.delayInformation.empty()) {
    Range tau, information;
    // The lags up to four times the chosen one (at least 50) show its
    // minimum; beyond them I(tau) only wanders about its floor.
    const std::size_t lastShown = std::min(
        input.delayInformation.size() - 1,
        static_cast<std::size_t>(std::max(50, 4 * input.chosenDelay.value_or(0))));
    tau.take(0.0);
    tau.take(static_cast<double>(lastShown));
    information.take(0.0);
    for (double v : input.delayInformation) information.take(v);
    const double top = height + kSmallPanelGap;
    delayPanel = Panel{top, top + kSmallPanelHeight, padded(tau, 0.0, 1.0), padded(information, 0.0, 1.0)};
    height = delayPanel->bottom + kPanelFoot;
  }
  if (!input.caoE1.empty() || !input.caoE2.empty()) {
    Range m, e;
    m.take(1.0);
    m.take(static_cast<double>(std::max(input.caoE1.size(), input.caoE2.size())));
    e.take(0.0);
    e.take(1.2);
    // E1 of the first dimensions can be tiny and E2 of noise scatters
    // around 1; what lies far above 2 is cut off.
    for (const auto* values : {&input.caoE1, &input.caoE2}) {
      for (const std::optional<double>& v : *values) {
        if (v) e.take(std::min(*v, 2.0));
      }
    }
    const double top = height + kSmallPanelGap;
    caoPanel = Panel{top, top + kSmallPanelHeight, padded(m, 0.0, 1.0), padded(e, 0.0, 1.2)};
    height = caoPanel->bottom + kPanelFoot;
  }

  const std::string title = input.title.empty() ? "Correlation integral and local slopes" : input.title;
  return renderedFigure(format, height, title, [&](Page& page) {
    page.text(title, kWidth / 2, kTitleBaseline, kTitleSize, Page::Anchor::kMiddle);
    double lineY = kFirstHeadLine;
    for (const std::string& s : headLines) {
      page.text(s, kWidth / 2, lineY, kFontSize, Page::Anchor::kMiddle);
      lineY += kLineStep;
    }
    for (const std::string& s : conclusionLines) {
      page.text(s, kWidth / 2, lineY, kFontSize, Page::Anchor::kMiddle);
      lineY += kLineStep;
    }
    page.text("Correlation integral C(r)", kLeft, upper.top - kHeadingRaise, kHeadingSize);
    page.text("Local slopes d ln C / d ln r", kLeft, lower.top - kSlopesHeadingRaise, kHeadingSize);

    if (input.commonRange) {
      const double x1 = std::clamp(lower.px(input.commonRange->lo), kLeft, kRight);
      const double x2 = std::clamp(lower.px(input.commonRange->hi), kLeft, kRight);
      if (x2 > x1) page.rect(x1, lower.top, x2 - x1, lower.bottom - lower.top, kCommon, true);
    }
    axes(page, upper, "ln r", "ln C(r)");
    axes(page, lower, "ln r", "local slope");

    drawCurves(page, upper, curves);
    const std::vector<int> bandDims = drawSurrogateBands(page, lower, input.surrogateSlopes);
    for (std::size_t i = 0; i < curves.size(); ++i) {
      const PlotCurve& c = curves[i];
      if (c.points.empty()) continue;
      for (const auto& run : runs(lower, c.points, &c.slopes, 0, c.points.size() - 1)) {
        page.polyline(lower, run, dimensionColour(i, n), 1.2);
      }
    }
    if (convergedValue) {
      page.polyline(lower, {{kLeft, lower.py(*convergedValue)}, {kRight, lower.py(*convergedValue)}}, kBlack, 1.2,
                    true);
    }
    if (input.noiseLnR) {
      for (const Panel* p : {&upper, &lower}) {
        const double xn = p->px(*input.noiseLnR);
        page.polyline(*p, {{xn, p->top}, {xn, p->bottom}}, kMuted, 1.0, true);
      }
    }
    frame(page, upper);
    frame(page, lower);

    drawLegends(page, upper, lower, input, bandDims);
    drawRegionStrip(page, lower, stripTop, curves);
    if (delayPanel) drawDelayPanel(page, *delayPanel, input);
    if (caoPanel) drawCaoPanel(page, *caoPanel, input);
  });
}

PlotInput plotOf(const ReportContent& content, const AnalysisOptions& options) {
  PlotInput plot;
  plot.title = content.title;
  for (const CurveAnalysis& c : content.curves) plot.curves.push_back(PlotCurve{c.ndim, c.points, c.slopes, c.estimate});
  if (content.surrogates != nullptr && *content.surrogates) {
    for (const std::vector<CurveAnalysis>& surrogate : (*content.surrogates)->curves) {
      for (const CurveAnalysis& c : surrogate) {
        plot.surrogateSlopes.push_back(PlotSlopes{c.ndim, c.points, slopesWithEnoughPairs(c, options)});
      }
    }
  }
  if (content.convergence->converged()) plot.convergedValue = content.convergence->value;
  if (content.range != nullptr) {
    plot.noiseLnR = content.range->noiseLnR;
    if (content.range->low && content.range->high) plot.commonRange = LnRRange{*content.range->low, *content.range->high};
    plot.theilerWindow = content.theiler;
  }
  plot.conclusion = verdictText(content.judgement, content.names);
  if (content.evidence != nullptr) {
    const EmbeddingEvidence& e = *content.evidence;
    if (e.delayChoice) {
      plot.delayInformation = e.delayChoice->information;
      plot.chosenDelay = e.delayChoice->delay;
    }
    if (e.cao && !e.cao->refusal) {
      plot.caoE1 = e.cao->e1;
      plot.caoE2 = e.cao->e2;
      plot.caoDimension = e.cao->dimension;
    }
  }
  return plot;
}

}  // namespace corrsum::report
