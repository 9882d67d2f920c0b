/*
 * Renders correlation curves and their local slopes as one SVG document: an upper panel of ln C
 * against ln r, a lower panel of slopes sharing its x range, and a strip of scaling regions below.
 * renderPlotSvg first scans every curve and surrogate slope to set the ranges, then builds both
 * Panels, draws axes with niceTicks, and plots each curve through lines, which breaks at
 * non-finite values. The surrogate band and converged level follow, then legends and the strip.
 * colourOf is keyed by curve index, so one curve keeps one colour in every part.
 */
#include "report/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "report/number_text.h"

namespace corrsum::report {
namespace {

constexpr double kWidth = 900.0;
constexpr double kLeft = 80.0;  // room for the y tick labels and title
constexpr double kRight = 870.0;
constexpr double kTopPanelTop = 80.0;
constexpr double kTopPanelBottom = 430.0;
constexpr double kLowPanelTop = 530.0;
constexpr double kLowPanelBottom = 880.0;
constexpr double kStripTop = 940.0;  // the regions' strip, one row per dimension
constexpr double kStripRow = 16.0;

// Only &, < and > are replaced; the text goes into element content, where quotes need no escape.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Coordinates to a hundredth of a pixel.
std::string num(double v) { return fixedText(v, 2); }

// A tick at -0.0 reads as 0.
std::string label(double v, int decimals) { return fixedText(v == 0.0 ? 0.0 : v, decimals); }

struct Range {
  // Starts inverted so the first finite value sets both ends; empty() stays true until then, and
  // also for NaN bounds, since the comparison fails.
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  void take(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool empty() const { return !(lo <= hi); }
};

// Widens an empty or zero-width range so the axis has a scale to draw on.
Range padded(Range r, double fallbackLo, double fallbackHi) {
  // No finite value gives the fallback; a width below 1e-9 is widened by 0.5 each side; otherwise
  // 3 % margins, so [-4, -1] becomes [-4.09, -0.91].
  if (r.empty()) return Range{fallbackLo, fallbackHi};
  if (r.hi - r.lo < 1e-9) return Range{r.lo - 0.5, r.hi + 0.5};
  const double margin = 0.03 * (r.hi - r.lo);
  return Range{r.lo - margin, r.hi + margin};
}

struct Panel {
  double top;
  double bottom;
  Range x;
  Range y;
  // px maps x.lo to kLeft and x.hi to kRight; py is flipped, because SVG y grows downward. Both
  // need a non-zero width, which padded provides.
  double px(double v) const { return kLeft + (v - x.lo) / (x.hi - x.lo) * (kRight - kLeft); }
  double py(double v) const { return bottom - (v - y.lo) / (y.hi - y.lo) * (bottom - top); }
};

void axes(std::string& svg, const Panel& p, const std::string& clipId, const std::string& xTitle,
          const std::string& yTitle) {
  // The clip rectangle matches the panel frame; its id is referred to later as url(#upper) or
  // url(#lower).
  svg += "<clipPath id=\"" + clipId + "\"><rect x=\"" + num(kLeft) + "\" y=\"" + num(p.top) + "\" width=\"" +
         num(kRight - kLeft) + "\" height=\"" + num(p.bottom - p.top) + "\"/></clipPath>\n";
  const AxisTicks xt = niceTicks(p.x.lo, p.x.hi, 8);
  const AxisTicks yt = niceTicks(p.y.lo, p.y.hi, 6);
  // Drawn in layers: light grid first, then black tick marks, labels and titles, and the frame
  // last on top.
  svg += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
  for (double v : xt.values) {
    svg += "<line x1=\"" + num(p.px(v)) + "\" y1=\"" + num(p.top) + "\" x2=\"" + num(p.px(v)) + "\" y2=\"" +
           num(p.bottom) + "\"/>\n";
  }
  for (double v : yt.values) {
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(p.py(v)) + "\" x2=\"" + num(kRight) + "\" y2=\"" +
           num(p.py(v)) + "\"/>\n";
  }
  svg += "</g>\n<g stroke=\"#000000\" stroke-width=\"1\">\n";
  for (double v : xt.values) {
    svg += "<line x1=\"" + num(p.px(v)) + "\" y1=\"" + num(p.bottom) + "\" x2=\"" + num(p.px(v)) + "\" y2=\"" +
           num(p.bottom + 5) + "\"/>\n";
  }
  for (double v : yt.values) {
    svg += "<line x1=\"" + num(kLeft - 5) + "\" y1=\"" + num(p.py(v)) + "\" x2=\"" + num(kLeft) + "\" y2=\"" +
           num(p.py(v)) + "\"/>\n";
  }
  svg += "</g>\n<g fill=\"#000000\">\n";
  for (double v : xt.values) {
    svg += "<text x=\"" + num(p.px(v)) + "\" y=\"" + num(p.bottom + 19) + "\" text-anchor=\"middle\">" +
           label(v, xt.decimals) + "</text>\n";
  }
  for (double v : yt.values) {
    svg += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(p.py(v) + 4) + "\" text-anchor=\"end\">" +
           label(v, yt.decimals) + "</text>\n";
  }
  svg += "<text x=\"" + num((kLeft + kRight) / 2) + "\" y=\"" + num(p.bottom + 38) +
         "\" text-anchor=\"middle\">" + xTitle + "</text>\n";
  const double midY = (p.top + p.bottom) / 2;
  // The y title is rotated -90 degrees about its own anchor at x 22.
  svg += "<text x=\"22\" y=\"" + num(midY) + "\" text-anchor=\"middle\" transform=\"rotate(-90 22 " + num(midY) +
         ")\">" + yTitle + "</text>\n</g>\n";
  svg += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(p.top) + "\" width=\"" + num(kRight - kLeft) +
         "\" height=\"" + num(p.bottom - p.top) + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
}

// One polyline per unbroken run of finite values, so a gap stays a gap.
void lines(std::string& svg, const Panel& p, const std::vector<CurvePoint>& pts, const std::vector<double>* ys,
           std::size_t first, std::size_t last, const std::string& style) {
  // Points from first to last inclusive, cut at pts.size(); ys, when given, replaces lnC and is
  // indexed like pts. A run of one finite point is dropped: y values 1, NaN, 2, 3 give one
  // polyline of two points.
  std::string run;
  int inRun = 0;
  const auto flush = [&] {
    if (inRun >= 2) svg += "<polyline fill=\"none\" " + style + " points=\"" + run + "\"/>\n";
    run.clear();
    inRun = 0;
  };
  for (std::size_t i = first; i <= last && i < pts.size(); ++i) {
    const double y = ys ? (*ys)[i] : pts[i].lnC;
    if (!std::isfinite(y)) {
      flush();
      continue;
    }
    if (inRun > 0) run += ' ';
    run += num(p.px(pts[i].lnR)) + "," + num(p.py(y));
    ++inRun;
  }
  flush();
}

void legendEntry(std::string& svg, double x, double y, const std::string& stroke, const std::string& text) {
  svg += "<line x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x + 28) + "\" y2=\"" + num(y) + "\" " +
         stroke + "/>\n<text x=\"" + num(x + 36) + "\" y=\"" + num(y + 4) + "\">" + text + "</text>\n";
}

}  // namespace

// The step is the first of 1, 2 or 5 times a power of ten that reaches raw, else ten times it. For
// -4.09 to -0.91 with target 8, raw is 0.3975, the step 0.5, 1 decimal, and the ticks run -4.0,
// -3.5 and so on up to -1.0.
AxisTicks niceTicks(double lo, double hi, int target) {
  AxisTicks ticks;
  // A reversed, empty or NaN range, or a target below 1, gives no ticks.
  if (!(hi > lo) || target < 1) return ticks;
  const double raw = (hi - lo) / target;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10.0 * power;
  for (double f : {1.0, 2.0, 5.0}) {
    if (f * power >= raw) {
      step = f * power;
      break;
    }
  }
  // The 1e-9 keeps a step such as 0.1, whose logarithm may land just below -1, from gaining a
  // decimal.
  ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  // Ticks as integer multiples of the step, so -0.3 is -3 x 0.1 and not an
  // accumulated -0.30000000000000004.
  const long long firstK = static_cast<long long>(std::ceil(lo / step - 1e-9));
  const long long lastK = static_cast<long long>(std::floor(hi / step + 1e-9));
  for (long long k = firstK; k <= lastK; ++k) ticks.values.push_back(static_cast<double>(k) * step);
  return ticks;
}

std::string colourOf(std::size_t index, std::size_t count) {
  // Indices are spread over [0.05, 0.95] and a lone curve sits at 0.5; index 2 of 5 gives 0.05 +
  // 0.9 * 0.5 = 0.5.
  const double t = count <= 1 ? 0.5 : 0.05 + 0.9 * static_cast<double>(index) / static_cast<double>(count - 1);
  const double r = 0.13572138 + t * (4.61539260 + t * (-42.66032258 + t * (132.13108234 + t * (-152.94239396 + t * 59.28637943))));
  const double g = 0.09140261 + t * (2.19418839 + t * (4.84296658 + t * (-14.18503333 + t * (4.27729857 + t * 2.82956604))));
  const double b = 0.10667330 + t * (12.64194608 + t * (-60.58204836 + t * (110.36276771 + t * (-89.90310912 + t * 27.34824973))));
  // Each channel, a degree-5 polynomial in t, is clamped to [0, 1] and rounded to a byte, so each
  // prints as exactly two hex digits and fits the 8-byte buffer with '#' and the terminator.
  const auto byte = [](double v) { return static_cast<int>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return buffer;
}

std::string renderPlotSvg(const PlotInput& input) {
  const std::vector<PlotCurve>& curves = input.curves;
  const std::optional<double> convergedValue = input.convergedValue;
  const std::size_t n = curves.size();
  Range x;
  Range lnC;
  double slopeTop = 0.0;
  // Starts at 0, so negative slopes never lower the fallback scale.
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
    // The value at the 90 % position: of 100 slopes, k is 90 and nth_element puts the 91st
    // smallest there. The top is 1.15 times it, capped at 20.
    const std::size_t k = surrogateSlopes.size() * 9 / 10;
    std::nth_element(surrogateSlopes.begin(), surrogateSlopes.begin() + static_cast<std::ptrdiff_t>(k),
                     surrogateSlopes.end());
    surrogateTop = std::min(1.15 * surrogateSlopes[k], 20.0);
  }
  // The slopes run wild in the sparse bottom; the estimates set the scale,
  // and what lies far above them is clipped.
  slopeTop = slopeTop > 0.0 ? 1.6 * slopeTop : std::max(1.0, std::min(largestSlope, 10.0));
  slopeTop = std::max(slopeTop, surrogateTop);

  // With no finite points both upper axes fall back to [-1, 0]; the lower panel reuses the x
  // range, and its y runs from 0.
  Panel upper{kTopPanelTop, kTopPanelBottom, padded(x, -1.0, 0.0), padded(lnC, -1.0, 0.0)};
  Panel lower{kLowPanelTop, kLowPanelBottom, upper.x, Range{0.0, slopeTop}};

  // The height grows with the strip's rows, one at least: 5 curves give 940 + 80 + 50 = 1070.
  const double height = kStripTop + kStripRow * static_cast<double>(std::max<std::size_t>(n, 1)) + 50.0;
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) + "\" height=\"" + num(height) +
         "\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
  // The default text serves only the <title>; the heading below shows input.title as given, even
  // empty.
  svg += "<title>" + escaped(input.title.empty() ? "Correlation integral and local slopes" : input.title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + num(kWidth / 2) + "\" y=\"28\" font-size=\"17\" text-anchor=\"middle\">" +
         escaped(input.title) + "</text>\n";
  svg += "<text x=\"" + num(kLeft) + "\" y=\"" + num(kTopPanelTop - 14) +
         "\" font-size=\"15\">Correlation integral C(r)</text>\n";
  svg += "<text x=\"" + num(kLeft) + "\" y=\"" + num(kLowPanelTop - 20) +
         "\" font-size=\"15\">Local slopes d ln C / d ln r</text>\n";
  axes(svg, upper, "upper", "ln r", "ln C(r)");
  axes(svg, lower, "lower", "ln r", "local slope");

  svg += "<g clip-path=\"url(#upper)\" stroke-linejoin=\"round\">\n";
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    // A skipped curve keeps its index, so the colours of the others do not shift.
    if (c.points.empty()) continue;
    const std::string colour = "stroke=\"" + std::string(colourOf(i, n)) + "\"";
    lines(svg, upper, c.points, nullptr, 0, c.points.size() - 1, colour + " stroke-width=\"1.5\"");
    if (c.estimate) {
      // The highlight covers the points from the first to the last lying inside the estimate's ln
      // r range; when none lies inside, first stays at size() and nothing is drawn.
      std::size_t first = c.points.size(), last = 0;
      for (std::size_t k = 0; k < c.points.size(); ++k) {
        if (c.points[k].lnR >= c.estimate->lnRLow && c.points[k].lnR <= c.estimate->lnRHigh) {
          first = std::min(first, k);
          last = k;
        }
      }
      if (first < c.points.size()) {
        lines(svg, upper, c.points, nullptr, first, last, colour + " stroke-width=\"4\" stroke-opacity=\"0.45\"");
      }
    }
  }
  svg += "</g>\n<g clip-path=\"url(#lower)\" stroke-linejoin=\"round\">\n";
  // The surrogates' band per dimension: at each ln r (surrogates share the
  // data's values, hence its scale and sampled ln r), the lowest and the
  // highest of their local slopes.
  std::vector<int> bandDims;
  // Dimensions in the order first seen.
  for (const PlotSlopes& s : input.surrogateSlopes) {
    if (std::find(bandDims.begin(), bandDims.end(), s.ndim) == bandDims.end()) bandDims.push_back(s.ndim);
  }
  for (int m : bandDims) {
    std::vector<std::pair<double, std::pair<double, double>>> band;  // ln r -> (lo, hi)
    for (const PlotSlopes& s : input.surrogateSlopes) {
      if (s.ndim != m) continue;
      for (std::size_t i = 0; i < s.points.size() && i < s.slopes.size(); ++i) {
        if (!std::isfinite(s.slopes[i])) continue;
        band.push_back({s.points[i].lnR, {s.slopes[i], s.slopes[i]}});
      }
    }
    // Sorted by ln r, then equal ln r merged into their lowest and highest slope: 2.1, 2.4 and 1.9
    // at one ln r give (1.9, 2.4). The exact equality rests on surrogates sharing the data's
    // sampled ln r.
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
    // Fewer than two distinct ln r values enclose no area.
    if (merged.size() < 2) continue;
    // Held inside the panel, so that a viewer that ignores the clip still
    // shows the band where it belongs.
    const auto y = [&](double v) { return num(std::clamp(lower.py(v), kLowPanelTop, kLowPanelBottom)); };
    std::string outline;
    // The outline runs along the upper edge left to right, then back along the lower edge, closing
    // the polygon; pop_back drops the trailing space.
    for (const auto& p : merged) outline += num(lower.px(p.first)) + "," + y(p.second.second) + " ";
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
      outline += num(lower.px(it->first)) + "," + y(it->second.first) + " ";
    }
    outline.pop_back();
    svg += "<polygon fill=\"#bbbbbb\" fill-opacity=\"0.5\" stroke=\"none\" points=\"" + outline + "\"/>\n";
  }
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    if (c.points.empty()) continue;
    const std::string colour = "stroke=\"" + std::string(colourOf(i, n)) + "\"";
    lines(svg, lower, c.points, &c.slopes, 0, c.points.size() - 1, colour + " stroke-width=\"1.2\"");
  }
  if (convergedValue) {
    // The level is not clamped; the panel's clip holds it inside.
    const double y = lower.py(*convergedValue);
    svg += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kRight) + "\" y2=\"" + num(y) +
           "\" stroke=\"#000000\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n";
  }
  svg += "</g>\n";

  // Legends in the upper-left corners: ln C rises to the right, and the
  // slopes stay near the estimates on the left while on the right they
  // swing as C saturates.
  svg += "<g font-size=\"13\" fill=\"#000000\">\n";
  // Legend rows are 18 pixels apart.
  double ly = kTopPanelTop + 20;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    legendEntry(svg, kLeft + 14, ly, "stroke=\"" + std::string(colourOf(i, n)) + "\" stroke-width=\"2\"",
                "NDIM " + std::to_string(curves[i].ndim));
    ly += 18;
  }
  const double lx = kLeft + 14;
  ly = kLowPanelTop + 20;
  if (!bandDims.empty()) {
    legendEntry(svg, lx, ly, "stroke=\"#bbbbbb\" stroke-opacity=\"0.5\" stroke-width=\"10\"",
                "IAAFT surrogates, NDIM " + std::to_string(bandDims.front()) +
                    (bandDims.size() > 1 ? " to " + std::to_string(bandDims.back()) : std::string()));
    ly += 18;
  }
  if (convergedValue) {
    char text[64];
    std::snprintf(text, sizeof text, "converged D = %.3f", *convergedValue);
    legendEntry(svg, lx, ly, "stroke=\"#000000\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"", text);
  }
  // The regions' strip: one row per dimension on the shared ln r axis.
  svg += "<text x=\"" + num(kLeft) + "\" y=\"" + num(kStripTop - 10) +
         "\" font-size=\"15\">Scaling regions (bar: ln r range; label: D)</text>\n";
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    // Centre of row i: for i 2, 940 + 32 + 8 = 980.
    const double y = kStripTop + kStripRow * static_cast<double>(i) + kStripRow / 2;
    svg += "<text x=\"" + num(kLeft - 8) + "\" y=\"" + num(y + 4) + "\" text-anchor=\"end\">NDIM " +
           std::to_string(c.ndim) + "</text>\n";
    if (!c.estimate) {
      svg += "<text x=\"" + num(kLeft + 4) + "\" y=\"" + num(y + 4) + "\" fill=\"#777777\">no scaling region</text>\n";
      continue;
    }
    // Bar ends are clamped into the panel's width.
    const double x1 = std::clamp(lower.px(c.estimate->lnRLow), kLeft, kRight);
    const double x2 = std::clamp(lower.px(c.estimate->lnRHigh), kLeft, kRight);
    svg += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y) +
           "\" stroke=\"" + colourOf(i, n) + "\" stroke-width=\"8\" stroke-linecap=\"butt\"/>\n";
    char text[96];
    std::snprintf(text, sizeof text, "%.3f +- %.3f%s%s", c.estimate->dimension, c.estimate->uncertainty,
                  c.estimate->drifting ? " (drifting)" : "",
                  c.estimate->changingBelow ? " (changing below)" : "");
    // The label sits right of the bar, but never further right than kRight - 120, so it stays on
    // the page.
    svg += "<text x=\"" + num(std::min(x2 + 6, kRight - 120)) + "\" y=\"" + num(y + 4) + "\">" + text + "</text>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace corrsum::report
