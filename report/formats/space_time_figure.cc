/*
 * Draws the space-time separation plot. It first sets the panel's extent from every time
 * separation, the Theiler window when given, zero, and every contour distance. Then it draws each
 * contour as coloured polylines, the window as a dashed vertical line, and a legend card at the
 * top right listing the contours last to first, with the window's entry below them.
 */
#include "report/formats/space_time_figure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/analysis/number_text.h"
#include "report/formats/figure_page.h"
#include "report/formats/figure_surface.h"

namespace corrsum::report {

using namespace layout;
using namespace drawing;

Outcome<RenderedFigure> renderSpaceTimePlot(const SpaceTimePlotInput& input, FigureFormat format) {
  const SpaceTimeSeparation& stp = input.separation;
  Range dt;
  Range distance;
  for (int s : stp.separations) dt.take(static_cast<double>(s));
  // Taking the window into the dt range keeps its vertical line inside the panel even when it lies
  // beyond the largest separation.
  if (input.theilerWindow) dt.take(static_cast<double>(*input.theilerWindow));
  // Zero is always in the distance range, so the y axis starts at the origin even when every
  // distance is large.
  distance.take(0.0);
  for (const std::vector<double>& c : stp.distances) {
    for (double d : c) distance.take(d);
  }
  const double top = kPanelsTop;
  // The panel is taller than the standard one by kSpaceTimeExtraHeight, and the figure's height
  // follows from its bottom.
  Panel panel{top, top + kPanelHeight + kSpaceTimeExtraHeight, padded(dt, 0.0, 1.0), padded(distance, 0.0, 1.0)};
  // Whatever padding padded added below, the x axis never starts below zero and the y axis starts
  // at exactly zero.
  panel.x.lo = std::max(panel.x.lo, 0.0);
  panel.y.lo = 0.0;
  const double height = panel.bottom + kPanelFoot;
  const std::string title = input.title.empty() ? "Space-time separation plot" : input.title;
  return renderedFigure(format, height, title, [&](Page& page) {
    page.text(title, kWidth / 2, kTitleBaseline, kTitleSize, Page::Anchor::kMiddle);
    page.text("Distance within which a share of the pairs at time separation dt lie", kLeft, top - kHeadingRaise,
              kHeadingSize);
    axes(page, panel, "time separation dt (samples)", "distance r", 10);
    // Only as many contours are drawn as have both a distance list and a percentage, so
    // kSpaceTimePercents[i] and dimensionColour(i, n) are always valid here.
    const std::size_t n = std::min(stp.distances.size(), kSpaceTimePercents.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<double>& c = stp.distances[i];
      const std::vector<std::vector<Point>> pieces = unbrokenRuns(
          0, std::min(stp.separations.size(), c.size()), [&](std::size_t k) -> std::optional<Point> {
            if (!std::isfinite(c[k])) return std::nullopt;
            return Point{panel.px(stp.separations[k]), panel.py(c[k])};
          });
      for (const auto& piece : pieces) page.polyline(panel, piece, dimensionColour(i, n), 1.5);
    }
    if (input.theilerWindow) {
      const double xw = panel.px(*input.theilerWindow);
      page.polyline(panel, {{xw, panel.top}, {xw, panel.bottom}}, kBlack, 1.2, true);
    }
    frame(page, panel);
    // Top right, above the largest contour's far end, in the order the
    // contours stack.
    double ly = panel.top + kLegendFirstRow;
    // On a white card, as the contours may run through this corner.
    const double rows = static_cast<double>(n + (input.theilerWindow ? 1 : 0));
    // One line step per legend row plus padding: three contours and a window give four rows.
    const double cardHeight = kLineStep * rows + kCardPadding;
    page.rect(kRight - kCardInset, panel.top + kCardTop, kCardWidth, cardHeight, kWhite, true);
    page.rect(kRight - kCardInset, panel.top + kCardTop, kCardWidth, cardHeight, kGrid, false);
    // The `i-- > 0` form counts down from n - 1 to 0 and draws nothing when n is 0, with no
    // unsigned wrap.
    for (std::size_t i = n; i-- > 0;) {
      page.legendEntry(kRight - kCardEntryInset, ly, dimensionColour(i, n), 2.0, false,
                       fixedText(kSpaceTimePercents[i], 0) + " % of pairs");
      ly += kLineStep;
    }
    // The window's entry goes in the row after the last contour, which the card's height already
    // allows for.
    if (input.theilerWindow) {
      page.legendEntry(kRight - kCardEntryInset, ly, kBlack, 1.2, true, "W = " + std::to_string(*input.theilerWindow));
    }
  });
}

}  // namespace corrsum::report
