#include "report/formats/channel_figure.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "report/formats/figure.h"

namespace corrsum::report {
namespace {

struct Colour {
  double r, g, b;
};
constexpr Colour kInk{0.0, 0.0, 0.0};
constexpr Colour kGrid{0xdd / 255.0, 0xdd / 255.0, 0xdd / 255.0};
constexpr Colour kBand{0xcc / 255.0, 0xcc / 255.0, 0xcc / 255.0};
constexpr Colour kLow{0x1f / 255.0, 0x5f / 255.0, 0xbf / 255.0};
constexpr Colour kNotLow{0xc8 / 255.0, 0x2a / 255.0, 0x1e / 255.0};
constexpr Colour kUndetermined{0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0};
constexpr const char* kFont = "DejaVu Sans";
constexpr double kFontSize = 12.0;
constexpr double kLeft = 70.0, kTop = 60.0, kPlotHeight = 300.0, kRightMargin = 30.0;
constexpr double kColumnWidth = 36.0;
constexpr double kLegendHeight = 40.0;

Colour colourOf(Conclusion c) {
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
  explicit Canvas(cairo_t* cr) : cr_(cr) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, kFontSize);
  }
  void set(Colour c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  void line(double x0, double y0, double x1, double y1, Colour c, double width) {
    set(c);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_stroke(cr_);
  }
  void box(double x, double y, double w, double h, Colour c) {
    set(c);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }
  void dot(double x, double y, double radius, Colour c, bool filled) {
    set(c);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x, y, radius, 0.0, 2.0 * M_PI);
    if (filled) {
      cairo_fill(cr_);
    } else {
      cairo_set_line_width(cr_, 1.5);
      cairo_stroke(cr_);
    }
  }
  void cross(double x, double y, double half, Colour c) {
    line(x - half, y - half, x + half, y + half, c, 1.5);
    line(x - half, y + half, x + half, y - half, c, 1.5);
  }
  double width(const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
  }
  // Text as outlines, left-aligned at (x, baseline y), turned by `angle`.
  void text(const std::string& s, double x, double y, Colour c, double angle = 0.0) {
    set(c);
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

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

RenderedFigure renderChannelOverview(const std::string& title, std::span<const ChannelSummary> channels) {
  RenderedFigure figure;
  const double count = static_cast<double>(std::max<std::size_t>(channels.size(), 1));
  figure.width = std::ceil(std::max(660.0, kLeft + count * kColumnWidth + kRightMargin));
  // Room under the axis for the names, turned upright.
  const double namesHeight = 110.0;
  figure.height = std::ceil(kTop + kPlotHeight + namesHeight + kLegendHeight);

  // The scale: 0 to a little above the highest D + u or surrogate.
  double top = 1.0;
  for (const ChannelSummary& c : channels) {
    if (c.failure) continue;
    if (c.d) top = std::max(top, *c.d + c.uncertainty);
    if (c.band) top = std::max(top, c.band->second);
  }
  top = std::ceil(top * 1.1);
  const AxisTicks ticks = niceTicks(0.0, top, 6);
  const double bottomY = kTop + kPlotHeight;
  const auto yOf = [&](double d) { return bottomY - std::clamp(d / top, 0.0, 1.0) * kPlotHeight; };
  const auto xOf = [&](std::size_t i) { return kLeft + (static_cast<double>(i) + 0.5) * kColumnWidth; };
  const double right = kLeft + count * kColumnWidth;

  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(appendBytes, &figure.bytes, figure.width, figure.height);
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(surface, cairo_surface_destroy);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    figure.bytes.clear();
    figure.error = std::string("cannot draw the figure: ") + cairo_status_to_string(cairo_surface_status(surface));
    return figure;
  }
  cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  {
    Canvas page(cr);
    page.box(0, 0, figure.width, figure.height, Colour{1.0, 1.0, 1.0});
    page.text(printable(title, 200), kLeft, 24.0, kInk);
    page.text("correlation dimension D +- u per channel; grey: the IAAFT surrogates' D", kLeft, 42.0, kUndetermined);
    for (std::size_t k = 0; k < ticks.values.size(); ++k) {
      const double y = yOf(ticks.values[k]);
      page.line(kLeft, y, right, y, kGrid, 1.0);
      char label[32];
      std::snprintf(label, sizeof label, "%.*f", ticks.decimals, ticks.values[k]);
      page.text(label, kLeft - 8.0 - page.width(label), y + 4.0, kInk);
    }
    page.text("D", 16.0, kTop + kPlotHeight / 2.0, kInk);
    page.line(kLeft, kTop, kLeft, bottomY, kInk, 1.0);
    page.line(kLeft, bottomY, right, bottomY, kInk, 1.0);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const ChannelSummary& c = channels[i];
      const double x = xOf(i);
      page.text(printable(c.channel.name), x + 4.0, bottomY + 8.0, kInk, M_PI / 2.0);
      if (c.failure) {
        page.cross(x, bottomY, 5.0, kInk);
        continue;
      }
      if (const auto& band = c.band) {
        const double y0 = yOf(band->second), y1 = yOf(band->first);
        page.box(x - 7.0, y0, 14.0, std::max(1.5, y1 - y0), kBand);
      }
      const Colour colour = colourOf(c.conclusion);
      if (const std::optional<double>& d = c.d) {
        const double u = c.uncertainty;
        page.line(x, yOf(*d - u), x, yOf(*d + u), colour, 1.5);
        page.line(x - 4.0, yOf(*d - u), x + 4.0, yOf(*d - u), colour, 1.5);
        page.line(x - 4.0, yOf(*d + u), x + 4.0, yOf(*d + u), colour, 1.5);
        page.dot(x, yOf(*d), 4.0, colour, true);
      } else {
        page.dot(x, bottomY, 4.0, colour, false);
      }
    }
    // The legend.
    const double y = figure.height - kLegendHeight / 2.0;
    double x = kLeft;
    const auto entry = [&](const std::string& label, Colour colour, int mark) {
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
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    figure.bytes.clear();
    figure.error = std::string("cannot draw the figure: ") + cairo_status_to_string(status);
    return figure;
  }
  // cairo numbers its surfaces across the process: one name for all, so
  // that the same figure gives the same bytes.
  std::string named;
  named.reserve(figure.bytes.size());
  constexpr std::string_view kId = "id=\"surface";
  std::size_t from = 0;
  for (std::size_t at = figure.bytes.find(kId); at != std::string::npos; at = figure.bytes.find(kId, from)) {
    named.append(figure.bytes, from, at + kId.size() - from);
    named.push_back('0');
    from = at + kId.size();
    while (from < figure.bytes.size() && std::isdigit(static_cast<unsigned char>(figure.bytes[from]))) ++from;
  }
  named.append(figure.bytes, from, std::string::npos);
  figure.bytes = std::move(named);
  return figure;
}

}  // namespace corrsum::report
