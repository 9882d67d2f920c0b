// The drawing primitives both figures are made of: ranges and panels that
// map data to the page, lines cut at a panel's edges, text kept inside the
// page and measured, axes and legends, all through one cairo context.
#pragma once

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/formats/figure.h"
#include "report/formats/figure_layout.h"

namespace corrsum::report::drawing {

using layout::Rgb;

/// The index-th of `count` dimensions' colour as bytes (see colourOf), and
/// as cairo takes it.
std::array<int, 3> dimensionBytes(std::size_t index, std::size_t count);
Rgb dimensionColour(std::size_t index, std::size_t count);

/// A colour mixed with the white page: what it looks like at `opacity`
/// there, without asking the renderer for translucency.
Rgb paler(Rgb c, double opacity);

/// Valid UTF-8, as cairo draws only that: a byte that starts no well-formed
/// character (a file name in another encoding) becomes '?'.
std::string validUtf8(const std::string& text);

/// A tick's label with `decimals` digits; -0.0 reads as 0.
std::string label(double v, int decimals);

/// The finite values taken so far; empty until one is.
struct Range {
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  void take(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return !(lo <= hi); }
};

/// Widens an empty or zero-width range so the axis has a scale to draw on:
/// empty gives [fallbackLo, fallbackHi], a point p [p - 0.5, p + 0.5], any
/// other 3 % wider on each side.
Range padded(Range r, double fallbackLo, double fallbackHi);

/// A panel spanning the page from kLeft to kRight, `top` to `bottom`, with
/// the data's x and y ranges.
struct Panel {
  double top;
  double bottom;
  Range x;
  Range y;
  double px(double v) const {
    return layout::kLeft + (v - x.lo) / (x.hi - x.lo) * (layout::kRight - layout::kLeft);
  }
  double py(double v) const { return bottom - (v - y.lo) / (y.hi - y.lo) * (bottom - top); }
};

struct Point {
  double x, y;
};

/// Cuts the segment a-b to the panel's rectangle (Liang and Barsky); false
/// when nothing of it lies inside.
bool clipSegment(const Panel& p, Point& a, Point& b);

/// The points of `count` samples as unbroken runs: `at(i)` gives sample
/// i's point, or nothing where it has no finite value, which ends a run, so
/// a gap stays a gap. Samples 1, NaN, 3, 4 give the runs {1} and {3, 4}.
template <typename At>
std::vector<std::vector<Point>> unbrokenRuns(std::size_t first, std::size_t end, At at) {
  std::vector<std::vector<Point>> out(1);
  for (std::size_t i = first; i < end; ++i) {
    const std::optional<Point> p = at(i);
    if (!p) {
      if (!out.back().empty()) out.emplace_back();
      continue;
    }
    out.back().push_back(*p);
  }
  return out;
}

/// The drawing surface with the few operations the figures need. Lines and
/// text are composed here so both figures look alike; every text drawn is
/// recorded in `texts`.
class Page {
 public:
  Page(cairo_t* cr, std::vector<PlacedText>& texts);

  void colour(Rgb c);
  void line(Point a, Point b, Rgb c, double width, bool dashed = false);
  void rect(double x, double y, double w, double h, Rgb c, bool filled, double width = 1.0);
  void polygon(const std::vector<Point>& points, Rgb c);
  /// A polyline cut to the panel; consecutive pieces join where the cut
  /// leaves them touching.
  void polyline(const Panel& p, const std::vector<Point>& points, Rgb c, double width, bool dashed = false);
  double textWidth(const std::string& text, double size);

  enum class Anchor { kStart, kMiddle, kEnd };
  /// Text with its baseline at y, held inside [kMargin, kWidth - kMargin]
  /// horizontally. Drawn as outlines (see figure.h).
  void text(const std::string& given, double x, double y, double size, Anchor anchor = Anchor::kStart,
            Rgb c = layout::kBlack);
  /// Text turned a quarter to the left, centred on (x, y): an axis title.
  void upwardText(const std::string& given, double x, double y, double size);
  /// `s` broken at spaces into lines no wider than `width`; a word wider
  /// than that alone is broken where it reaches the edge.
  std::vector<std::string> wrapped(const std::string& s, double width, double size);
  /// A legend's entry: a sample line from (x, y) and its text.
  void legendEntry(double x, double y, Rgb c, double width, bool dashed, const std::string& s);

 private:
  // The pen for a line: colour, width, cap and dash.
  void pen(Rgb c, double width, cairo_line_cap_t cap, bool dashed);

  cairo_t* cr_;
  std::vector<PlacedText>& texts_;
};

/// The panel's grid, ticks and tick labels (about `xTarget` on x, 6 on y)
/// and both axis titles.
void axes(Page& page, const Panel& p, const std::string& xTitle, const std::string& yTitle, int xTarget = 8);

/// The panel's black frame.
void frame(Page& page, const Panel& p);

}  // namespace corrsum::report::drawing
