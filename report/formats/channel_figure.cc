/*
 * Draws the overview of a run of several channels as SVG with cairo. renderChannelOverview sizes
 * the page from the channel count and sets one D scale from every analysed channel's D + u and
 * band top. It then paints through Canvas: grid and tick labels, axes, one column per channel and
 * a legend row. Canvas borrows a cairo_t, sets the font once, and wraps each mark as colour, path,
 * then fill or stroke.
 */
#include "report/formats/channel_figure.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "report/formats/figure.h"
#include "report/formats/figure_layout.h"
#include "report/formats/figure_surface.h"

namespace corrsum::report {
namespace {

// The overview's page grows with the channels, one column each, so it has
// a layout of its own; the colours and the type are the other figures'.
using layout::Rgb;
constexpr Rgb kInk = layout::kBlack;
constexpr Rgb kGrid = layout::kGrid;
constexpr Rgb kBand = layout::kBand;
// Blue and red mark the two definite conclusions; undetermined uses the muted grey.
constexpr Rgb kLow{0x1f / 255.0, 0x5f / 255.0, 0xbf / 255.0};
constexpr Rgb kNotLow{0xc8 / 255.0, 0x2a / 255.0, 0x1e / 255.0};
constexpr Rgb kUndetermined = layout::kMuted;
constexpr const char* kFont = layout::kFont;
constexpr double kFontSize = 12.0;
constexpr double kLeft = 70.0, kTop = 60.0, kPlotHeight = 300.0, kRightMargin = 30.0;
constexpr double kColumnWidth = 36.0;
constexpr double kLegendHeight = 40.0;

// The trailing return covers a value outside the three cases.
Rgb colourOf(Conclusion c) {
  switch (c) {
    case Conclusion::lowDimensional: return kLow;
    case Conclusion::notLowDimensional: return kNotLow;
    case Conclusion::undetermined: return kUndetermined;
  }
  return kUndetermined;
}

// Names as cairo takes them: bytes beyond ASCII (which may not be UTF-8)
// shown as '?'; long names cut.
std::string printable(const std::string& name, std::size_t longest = 16) {
  std::string out;
  for (const char c : name) out += static_cast<unsigned char>(c) < 0x80 && std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  if (out.size() > longest) {
    out.resize(longest - 1);
    out.push_back('~');
  }
  return out;
}

class Canvas {
 public:
  // The font set here applies to all later text and width measurements on this context.
  explicit Canvas(cairo_t* cr) : cr_(cr) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, kFontSize);
  }
  void set(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  void line(double x0, double y0, double x1, double y1, Rgb c, double width) {
    set(c);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
  }
  void box(double x, double y, double w, double h, Rgb c) {
    set(c);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  void dot(double x, double y, double radius, Rgb c, bool filled) {
    set(c);
    // The new sub-path keeps the arc from being joined by a line to the previous current point.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x, y, radius, 0.0, 2.0 * M_PI);
    if (filled) {
      cairo_fill(cr_);
    } else {
      cairo_set_line_width(cr_, 1.5);
      cairo_stroke(cr_);
    }
  }
  void cross(double x, double y, double half, Rgb c) {
    line(x - half, y - half, x + half, y + half, c, 1.5);
    line(x - half, y + half, x + half, y - half, c, 1.5);
  }
  double width(const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    // x_advance is the pen's travel, used to right-align tick labels and to space legend entries.
    return e.x_advance;
  }
  // Text as outlines, left-aligned at (x, baseline y), turned by `angle`.
  void text(const std::string& s, double x, double y, Rgb c, double angle = 0.0) {
    set(c);
    // Save and restore keep the translation and rotation from reaching later drawing; text_path
    // plus fill paints glyph outlines.
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, angle);
    cairo_move_to(cr_, 0.0, 0.0);
    cairo_text_path(cr_, s.c_str());
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

 private:
  cairo_t* cr_;
};

}  // namespace

Outcome<RenderedFigure> renderChannelOverview(const std::string& title, std::span<const ChannelSummary> channels) {
  // At least one column, so an empty list still gets one column of axis.
  const double count = static_cast<double>(std::max<std::size_t>(channels.size(), 1));
  // 20 channels need 70 + 720 + 30 = 820; 10 need 460 and are widened to 660. The height is always
  // 60 + 300 + 110 + 40 = 510.
  const double width = std::ceil(std::max(660.0, kLeft + count * kColumnWidth + kRightMargin));
  // Room under the axis for the names, turned upright.
  const double namesHeight = 110.0;
  const double height = std::ceil(kTop + kPlotHeight + namesHeight + kLegendHeight);

  // The scale: 0 to a little above the highest D + u or surrogate.
  double top = 1.0;
  for (const ChannelSummary& c : channels) {
    // Failed channels do not set the scale. D 2.3 with u 0.2 and a band up to 2.8 give top 2.8,
    // and ceil(3.08) = 4.
    if (c.failure) continue;
    if (c.d) top = std::max(top, *c.d + c.uncertainty);
    if (c.band) top = std::max(top, c.band->second);
  }
  top = std::ceil(top * 1.1);
  const AxisTicks ticks = niceTicks(0.0, top, 6);
  const double bottomY = kTop + kPlotHeight;
  // Values outside 0 to top are clamped to the plot's edges. xOf gives a column's centre: channel
  // 0 at 70 + 18 = 88.
  const auto yOf = [&](double d) { return bottomY - std::clamp(d / top, 0.0, 1.0) * kPlotHeight; };
  const auto xOf = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * kColumnWidth; };
  const double right = kLeft + count * kColumnWidth;

  return drawing::drawnFile(FigureFormat::kSvg, width, height, [&](cairo_t* cr, std::vector<PlacedText>&) {
    Canvas page(cr);
    page.box(0, 0, width, height, layout::kWhite);
    page.text(printable(title, 200), kLeft, 24.0, kInk);
    page.text("correlation dimension D +- u per channel; grey: the IAAFT surrogates' D", kLeft, 42.0, kUndetermined);
    for (std::size_t k = 0; k < ticks.values.size(); ++k) {
      const double y = yOf(ticks.values[k]);
      page.line(kLeft, y, right, y, kGrid, 1.0);
      char label[32];
      // Labels use the decimals niceTicks chose and end 8 units left of the axis.
      std::snprintf(label, sizeof label, "%.*f", ticks.decimals, ticks.values[k]);
      page.text(label, kLeft - 8.0 - page.width(label), y + 4.0, kInk);
    }
    page.text("D", 16.0, kTop + kPlotHeight / 2.0, kInk);
    page.line(kLeft, kTop, kLeft, bottomY, kInk, 1.0);
    page.line(kLeft, bottomY, right, bottomY, kInk, 1.0);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const ChannelSummary& c = channels[i];
      const double x = xOf(i);
      // The name runs down from just below the axis, turned a quarter turn.
      page.text(printable(c.channel.name), x + 4.0, bottomY + 8.0, kInk, M_PI / 2.0);
      if (c.failure) {
        // A failed channel gets only a black cross on the axis, with no band or D.
        page.cross(x, bottomY, 5.0, kInk);
        continue;
      }
      if (const auto& band = c.band) {
        // The band's high end has the smaller y. The height is at least 1.5, so a band of one
        // value still shows.
        const double y0 = yOf(band->second), y1 = yOf(band->first);
        page.box(x - 7.0, y0, 14.0, std::max(1.5, y1 - y0), kBand);
      }
      const Rgb colour = colourOf(c.conclusion);
      if (const std::optional<double>& d = c.d) {
        const double u = c.uncertainty;
        // The bar runs from D - u to D + u with 8-wide caps, then a filled dot marks D.
        page.line(x, yOf(*d - u), x, yOf(*d + u), colour, 1.5);
        page.line(x - 4.0, yOf(*d - u), x + 4.0, yOf(*d - u), colour, 1.5);
        page.line(x - 4.0, yOf(*d + u), x + 4.0, yOf(*d + u), colour, 1.5);
        page.dot(x, yOf(*d), 4.0, colour, true);
      } else {
        // A hollow dot on the axis, in the conclusion's colour, marks a channel with no converged
        // D.
        page.dot(x, bottomY, 4.0, colour, false);
      }
    }
    // The legend.
    const double y = height - kLegendHeight / 2.0;
    double x = kLeft;
    // mark 0 is a filled dot, 1 a hollow dot and 2 a cross. Each entry moves x past its mark, its
    // text and a 16-unit gap.
    const auto entry = [&](const std::string& label, Rgb colour, int mark) {
      if (mark == 0) page.dot(x + 5.0, y - 4.0, 4.0, colour, true);
      if (mark == 1) page.dot(x + 5.0, y - 4.0, 4.0, colour, false);
      if (mark == 2) page.cross(x + 5.0, y - 4.0, 4.0, colour);
      page.text(label, x + 14.0, y, kInk);
      x += 14.0 + page.width(label) + 16.0;
    };
    entry("low-dimensional", kLow, 0);
    entry("not low-dimensional", kNotLow, 0);
    entry("undetermined", kUndetermined, 0);
    entry("no D", kUndetermined, 1);
    entry("failed", kInk, 2);
  });
}

}  // namespace corrsum::report
