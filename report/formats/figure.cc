#include "report/formats/figure.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "report/analysis/number_text.h"

namespace corrsum::report {
namespace {

constexpr double kWidth = 900.0;
constexpr double kLeft = 80.0;  // room for the y tick labels and title
constexpr double kRight = 870.0;
constexpr double kMargin = 6.0;  // no text closer to the page's edge
constexpr double kFontSize = 13.0;
constexpr double kHeadingSize = 15.0;
constexpr double kTitleSize = 17.0;
constexpr double kPanelHeight = 350.0;
constexpr double kPanelGap = 100.0;   // below a panel: ticks, axis title, the next heading
constexpr double kStripRow = 16.0;
constexpr double kSmallPanelHeight = 220.0;  // the delay's and Cao's panels    // the regions' strip, one row per dimension
constexpr const char* kFont = "DejaVu Sans";

struct Rgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

constexpr Rgb kBlack{0.0, 0.0, 0.0};
constexpr Rgb kGrid{0xdd / 255.0, 0xdd / 255.0, 0xdd / 255.0};
constexpr Rgb kBand{0xcc / 255.0, 0xcc / 255.0, 0xcc / 255.0};
constexpr Rgb kCommon{0xee / 255.0, 0xf4 / 255.0, 0xe6 / 255.0};
constexpr Rgb kMuted{0x77 / 255.0, 0x77 / 255.0, 0x77 / 255.0};

Rgb rgbOf(const std::string& hex) {
  const auto channel = [&](int k) { return std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16) / 255.0; };
  return Rgb{channel(0), channel(1), channel(2)};
}

// A colour mixed with the white page: what it looks like at `opacity`
// there, without asking the renderer for translucency.
Rgb paler(Rgb c, double opacity) {
  return Rgb{1.0 - opacity * (1.0 - c.r), 1.0 - opacity * (1.0 - c.g), 1.0 - opacity * (1.0 - c.b)};
}

// Valid UTF-8, as cairo draws only that: a byte that starts no well-formed
// character (a file name in another encoding) becomes '?'.
std::string validUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    bool ok = n > 0 && i + n <= text.size() && !(n == 2 && c < 0xc2);
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (ok && n == 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
    }
    if (ok && n == 4) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = c <= 0xf4 && !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
    }
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') out += '?';  // not allowed in XML
    else out += c;
  }
  return out;
}

// A tick at -0.0 reads as 0.
std::string label(double v, int decimals) { return fixedText(v == 0.0 ? 0.0 : v, decimals); }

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

// Widens an empty or zero-width range so the axis has a scale to draw on.
Range padded(Range r, double fallbackLo, double fallbackHi) {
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
  double px(double v) const { return kLeft + (v - x.lo) / (x.hi - x.lo) * (kRight - kLeft); }
  double py(double v) const { return bottom - (v - y.lo) / (y.hi - y.lo) * (bottom - top); }
};

struct Point {
  double x, y;
};

// Cuts the segment a-b to the panel's rectangle (Liang and Barsky);
// false when nothing of it lies inside.
bool clipSegment(const Panel& p, Point& a, Point& b) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double edges[4][2] = {{-dx, a.x - kLeft}, {dx, kRight - a.x}, {-dy, a.y - p.top}, {dy, p.bottom - a.y}};
  for (const auto& e : edges) {
    if (e[0] == 0.0) {
      if (e[1] < 0.0) return false;
      continue;
    }
    const double t = e[1] / e[0];
    if (e[0] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const Point start{a.x + t0 * dx, a.y + t0 * dy};
  b = Point{a.x + t1 * dx, a.y + t1 * dy};
  a = start;
  return true;
}

// The drawing surface with the few operations the figures need. Lines
// and text are composed here so both figures look alike.
class Page {
 public:
  Page(cairo_t* cr, std::vector<PlacedText>& texts) : cr_(cr), texts_(texts) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  }

  void colour(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }

  void line(Point a, Point b, Rgb c, double width, bool dashed = false) {
    colour(c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    if (dashed) {
      const double dash[2] = {6.0, 4.0};
      cairo_set_dash(cr_, dash, 2, 0.0);
    }
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
  }

  void rect(double x, double y, double w, double h, Rgb c, bool filled, double width = 1.0) {
    colour(c);
    cairo_rectangle(cr_, x, y, w, h);
    if (filled) {
      cairo_fill(cr_);
    } else {
      cairo_set_line_width(cr_, width);
      cairo_stroke(cr_);
    }
  }

  void polygon(const std::vector<Point>& points, Rgb c) {
    if (points.size() < 3) return;
    colour(c);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }

  // A polyline cut to the panel; consecutive pieces join where the cut
  // leaves them touching.
  void polyline(const Panel& p, const std::vector<Point>& points, Rgb c, double width, bool dashed = false) {
    if (points.size() < 2) return;
    colour(c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    if (dashed) {
      const double dash[2] = {6.0, 4.0};
      cairo_set_dash(cr_, dash, 2, 0.0);
    }
    bool open = false;
    Point last{0.0, 0.0};
    for (std::size_t i = 1; i < points.size(); ++i) {
      Point a = points[i - 1], b = points[i];
      if (!clipSegment(p, a, b)) {
        open = false;
        continue;
      }
      if (!open || a.x != last.x || a.y != last.y) cairo_move_to(cr_, a.x, a.y);
      cairo_line_to(cr_, b.x, b.y);
      open = true;
      last = b;
    }
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
  }

  double textWidth(const std::string& text, double size) {
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, validUtf8(text).c_str(), &e);
    return e.x_advance;
  }

  enum class Anchor { kStart, kMiddle, kEnd };

  // Text with its baseline at y, held inside [kMargin, pageWidth - kMargin]
  // horizontally. Drawn as outlines (see the header).
  void text(const std::string& given, double x, double y, double size, Anchor anchor = Anchor::kStart,
            Rgb c = kBlack) {
    const std::string s = validUtf8(given);
    const double w = textWidth(s, size);
    double left = anchor == Anchor::kStart ? x : anchor == Anchor::kMiddle ? x - w / 2 : x - w;
    left = std::max(kMargin, std::min(left, kWidth - kMargin - w));
    colour(c);
    cairo_move_to(cr_, left, y);
    cairo_text_path(cr_, s.c_str());
    cairo_fill(cr_);
    cairo_font_extents_t f;
    cairo_font_extents(cr_, &f);
    texts_.push_back(PlacedText{s, left, y - f.ascent, w, f.ascent + f.descent});
  }

  // Text turned a quarter to the left, centred on (x, y): an axis title.
  void upwardText(const std::string& given, double x, double y, double size) {
    const std::string s = validUtf8(given);
    const double w = textWidth(s, size);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -M_PI / 2);
    colour(kBlack);
    cairo_move_to(cr_, -w / 2, 0.0);
    cairo_text_path(cr_, s.c_str());
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_font_extents_t f;
    cairo_font_extents(cr_, &f);
    texts_.push_back(PlacedText{s, x - f.ascent, y - w / 2, f.ascent + f.descent, w});
  }

  // `s` broken at spaces into lines no wider than `width`; a word wider
  // than that alone is broken where it reaches the edge.
  std::vector<std::string> wrapped(const std::string& s, double width, double size) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t pos = 0;
    while (pos < s.size()) {
      std::size_t end = s.find(' ', pos);
      if (end == std::string::npos) end = s.size();
      std::string word = s.substr(pos, end - pos);
      while (textWidth(word, size) > width && word.size() > 1) {
        if (!current.empty()) lines.push_back(current);
        const auto next = [&](std::size_t i) {  // the next character's start
          do {
            ++i;
          } while (i < word.size() && (static_cast<unsigned char>(word[i]) & 0xc0) == 0x80);
          return i;
        };
        std::size_t fits = next(0);
        while (fits < word.size() && textWidth(word.substr(0, next(fits)), size) <= width) fits = next(fits);
        lines.push_back(word.substr(0, fits));
        current.clear();
        word.erase(0, fits);
      }
      const std::string trial = current.empty() ? word : current + " " + word;
      if (!current.empty() && textWidth(trial, size) > width) {
        lines.push_back(current);
        current = word;
      } else {
        current = trial;
      }
      pos = end + 1;
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
  }

  void legendEntry(double x, double y, Rgb c, double width, bool dashed, const std::string& s) {
    line({x, y}, {x + 28, y}, c, width, dashed);
    text(s, x + 36, y + 4, kFontSize);
  }

 private:
  cairo_t* cr_;
  std::vector<PlacedText>& texts_;
};

void axes(Page& page, const Panel& p, const std::string& xTitle, const std::string& yTitle, int xTarget = 8) {
  const AxisTicks xt = niceTicks(p.x.lo, p.x.hi, xTarget);
  const AxisTicks yt = niceTicks(p.y.lo, p.y.hi, 6);
  for (double v : xt.values) page.line({p.px(v), p.top}, {p.px(v), p.bottom}, kGrid, 1.0);
  for (double v : yt.values) page.line({kLeft, p.py(v)}, {kRight, p.py(v)}, kGrid, 1.0);
  for (double v : xt.values) {
    page.line({p.px(v), p.bottom}, {p.px(v), p.bottom + 5}, kBlack, 1.0);
    page.text(label(v, xt.decimals), p.px(v), p.bottom + 19, kFontSize, Page::Anchor::kMiddle);
  }
  for (double v : yt.values) {
    page.line({kLeft - 5, p.py(v)}, {kLeft, p.py(v)}, kBlack, 1.0);
    page.text(label(v, yt.decimals), kLeft - 8, p.py(v) + 4, kFontSize, Page::Anchor::kEnd);
  }
  page.text(xTitle, (kLeft + kRight) / 2, p.bottom + 38, kFontSize, Page::Anchor::kMiddle);
  page.upwardText(yTitle, 22, (p.top + p.bottom) / 2, kFontSize);
}

void frame(Page& page, const Panel& p) { page.rect(kLeft, p.top, kRight - kLeft, p.bottom - p.top, kBlack, false); }

// The points of one curve from `first` to `last` as unbroken runs of
// finite values, so a gap stays a gap.
std::vector<std::vector<Point>> runs(const Panel& p, const std::vector<CurvePoint>& pts,
                                     const std::vector<double>* ys, std::size_t first, std::size_t last) {
  std::vector<std::vector<Point>> out(1);
  for (std::size_t i = first; i <= last && i < pts.size(); ++i) {
    const double y = ys ? (i < ys->size() ? (*ys)[i] : std::nan("")) : pts[i].lnC;
    if (!std::isfinite(y) || !std::isfinite(pts[i].lnR)) {
      if (!out.back().empty()) out.emplace_back();
      continue;
    }
    out.back().push_back(Point{p.px(pts[i].lnR), p.py(y)});
  }
  return out;
}

std::string figureError(cairo_status_t status) {
  return std::string("cannot draw the figure: ") + cairo_status_to_string(status);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Runs `draw` on a page of the given size in the given format and collects
// the file's bytes in memory.
RenderedFigure rendered(FigureFormat format, double height, const std::string& title,
                        const std::function<void(Page&)>& draw) {
  RenderedFigure figure;
  figure.width = kWidth;
  figure.height = std::ceil(height);
  cairo_surface_t* surface = nullptr;
  switch (format) {
    case FigureFormat::kSvg:
      surface = cairo_svg_surface_create_for_stream(appendBytes, &figure.bytes, figure.width, figure.height);
      if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
        // Pixels, as the PNG: every viewer then shows the SVG at the PNG's size.
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
      }
      break;
    case FigureFormat::kPdf:
      surface = cairo_pdf_surface_create_for_stream(appendBytes, &figure.bytes, figure.width, figure.height);
      // No creation date: the same figure gives the same bytes.
      if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
      }
      break;
    case FigureFormat::kPng:
      surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(figure.width),
                                           static_cast<int>(figure.height));
      break;
  }
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(surface, cairo_surface_destroy);
  if (const cairo_status_t s = cairo_surface_status(surface); s != CAIRO_STATUS_SUCCESS) {
    figure.bytes.clear();
    figure.error = figureError(s);
    return figure;
  }
  cairo_t* cr = cairo_create(surface);
  {
    Page page(cr, figure.texts);
    page.rect(0, 0, figure.width, figure.height, Rgb{1.0, 1.0, 1.0}, true);
    draw(page);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && format == FigureFormat::kPng) {
    status = cairo_surface_write_to_png_stream(surface, appendBytes, &figure.bytes);
  }
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    figure.bytes.clear();
    figure.error = figureError(status);
  } else if (format == FigureFormat::kSvg) {
    // cairo numbers its surfaces across the process ("surface6"): one name
    // for all, so the same figure gives the same bytes.
    for (std::size_t at = figure.bytes.find("id=\"surface"); at != std::string::npos;
         at = figure.bytes.find("id=\"surface", at + 1)) {
      const std::size_t digits = at + 11;
      std::size_t stop = digits;
      while (stop < figure.bytes.size() && std::isdigit(static_cast<unsigned char>(figure.bytes[stop]))) ++stop;
      figure.bytes.replace(digits, stop - digits, "0");
    }
    // The title as text, for a viewer's tab and for search: the drawn
    // letters are outlines.
    const std::size_t open = figure.bytes.find("<svg");
    const std::size_t end = open == std::string::npos ? open : figure.bytes.find('>', open);
    if (end != std::string::npos) figure.bytes.insert(end + 1, "\n<title>" + escaped(validUtf8(title)) + "</title>");
  }
  return figure;
}

// The delay's panel: I(tau) with the chosen lag dashed.
void drawDelayPanel(Page& page, const Panel& p, const PlotInput& input) {
  page.text("Mutual information of x(t) and x(t + tau)", kLeft, p.top - 14, kHeadingSize);
  axes(page, p, "delay tau (samples)", "I(tau) in nats", 10);
  std::vector<Point> line;
  for (std::size_t tau = 0; tau < input.delayInformation.size() && static_cast<double>(tau) <= p.x.hi; ++tau) {
    if (std::isfinite(input.delayInformation[tau]))
      line.push_back(Point{p.px(static_cast<double>(tau)), p.py(input.delayInformation[tau])});
  }
  page.polyline(p, line, rgbOf(colourOf(0, 1)), 1.5);
  if (input.chosenDelay) {
    const double xd = p.px(*input.chosenDelay);
    page.polyline(p, {{xd, p.top}, {xd, p.bottom}}, kBlack, 1.2, true);
    page.legendEntry(kRight - 200, p.top + 20, kBlack, 1.2, true, "chosen T = " + std::to_string(*input.chosenDelay));
  }
  frame(page, p);
}

// Cao's panel: E1 and E2 against m, with the suggested m dashed.
void drawCaoPanel(Page& page, const Panel& p, const PlotInput& input) {
  page.text("Cao's E1 and E2 against the embedding dimension m", kLeft, p.top - 14, kHeadingSize);
  // Whole m only: ticks one apart up to 10 dimensions.
  axes(page, p, "embedding dimension m", "E1, E2", std::max(1, std::min(10, static_cast<int>(p.x.hi - p.x.lo) + 1)));
  // E = 1 is where E1 saturates and where E2 of a stochastic series lies.
  page.polyline(p, {{kLeft, p.py(1.0)}, {kRight, p.py(1.0)}}, kMuted, 1.0, true);
  const auto draw = [&](const std::vector<std::optional<double>>& values, Rgb colour) {
    std::vector<std::vector<Point>> pieces(1);
    for (std::size_t m = 0; m < values.size(); ++m) {
      if (!values[m] || !std::isfinite(*values[m])) {
        if (!pieces.back().empty()) pieces.emplace_back();
        continue;
      }
      const Point at{p.px(static_cast<double>(m + 1)), p.py(*values[m])};
      pieces.back().push_back(at);
      if (at.y >= p.top && at.y <= p.bottom) page.rect(at.x - 3, at.y - 3, 6, 6, colour, true);
    }
    for (const auto& piece : pieces) page.polyline(p, piece, colour, 1.5);
  };
  const Rgb e1 = rgbOf(colourOf(0, 2)), e2 = rgbOf(colourOf(1, 2));
  draw(input.caoE1, e1);
  draw(input.caoE2, e2);
  // Lower right, below E = 1, where the curves seldom run once saturated.
  double ly = p.bottom - 20 - 18 * (input.caoDimension ? 2 : 1);
  page.legendEntry(kRight - 200, ly, e1, 1.5, false, "E1");
  ly += 18;
  page.legendEntry(kRight - 200, ly, e2, 1.5, false, "E2");
  if (input.caoDimension) {
    const double xm = p.px(*input.caoDimension);
    page.polyline(p, {{xm, p.top}, {xm, p.bottom}}, kBlack, 1.2, true);
    ly += 18;
    page.legendEntry(kRight - 200, ly, kBlack, 1.2, true, "suggested m = " + std::to_string(*input.caoDimension));
  }
  frame(page, p);
}

}  // namespace

std::optional<FigureFormat> figureFormatOf(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") return FigureFormat::kSvg;
  if (ext == "png") return FigureFormat::kPng;
  if (ext == "pdf") return FigureFormat::kPdf;
  return std::nullopt;
}

AxisTicks niceTicks(double lo, double hi, int target) {
  AxisTicks ticks;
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
  ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  // Ticks as integer multiples of the step, so -0.3 is -3 x 0.1 and not an
  // accumulated -0.30000000000000004.
  const long long firstK = static_cast<long long>(std::ceil(lo / step - 1e-9));
  const long long lastK = static_cast<long long>(std::floor(hi / step + 1e-9));
  for (long long k = firstK; k <= lastK; ++k) ticks.values.push_back(static_cast<double>(k) * step);
  return ticks;
}

std::string colourOf(std::size_t index, std::size_t count) {
  const double t = count <= 1 ? 0.5 : 0.05 + 0.9 * static_cast<double>(index) / static_cast<double>(count - 1);
  const double r = 0.13572138 + t * (4.61539260 + t * (-42.66032258 + t * (132.13108234 + t * (-152.94239396 + t * 59.28637943))));
  const double g = 0.09140261 + t * (2.19418839 + t * (4.84296658 + t * (-14.18503333 + t * (4.27729857 + t * 2.82956604))));
  const double b = 0.10667330 + t * (12.64194608 + t * (-60.58204836 + t * (110.36276771 + t * (-89.90310912 + t * 27.34824973))));
  const auto byte = [](double v) { return static_cast<int>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return buffer;
}

namespace {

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
    const Rgb colour = rgbOf(colourOf(i, n));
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
  double ly = upper.top + 20;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    page.legendEntry(kLeft + 14, ly, rgbOf(colourOf(i, n)), 2.0, false, "NDIM " + std::to_string(curves[i].ndim));
    ly += 18;
  }
  const double lx = kLeft + 14;
  ly = lower.top + 20;
  if (!bandDims.empty()) {
    page.legendEntry(lx, ly, kBand, 10.0, false,
                     "IAAFT surrogates, NDIM " + std::to_string(bandDims.front()) +
                         (bandDims.size() > 1 ? " to " + std::to_string(bandDims.back()) : std::string()));
    ly += 18;
  }
  if (convergedValue) {
    page.legendEntry(lx, ly, kBlack, 1.2, true, "converged D = " + fixedText(*convergedValue));
    ly += 18;
  }
  if (input.noiseLnR) {
    page.legendEntry(lx, ly, kMuted, 1.0, true, "noise scale, ln r = " + fixedText(*input.noiseLnR, 2));
    ly += 18;
  }
  if (input.commonRange) {
    page.legendEntry(lx, ly, kCommon, 10.0, false, "range common to all dimensions");
  }

}

// The strip of scaling regions under the panels.
void drawRegionStrip(Page& page, const Panel& lower, double stripTop, const std::vector<PlotCurve>& curves) {
  const std::size_t n = curves.size();
  // The regions' strip: one row per dimension on the shared ln r axis.
  page.text("Scaling regions (bar: ln r range; label: D)", kLeft, stripTop - 10, kHeadingSize);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotCurve& c = curves[i];
    const double y = stripTop + kStripRow * static_cast<double>(i) + kStripRow / 2;
    page.text("NDIM " + std::to_string(c.ndim), kLeft - 8, y + 4, kFontSize, Page::Anchor::kEnd);
    if (!c.estimate) {
      page.text("no scaling region", kLeft + 4, y + 4, kFontSize, Page::Anchor::kStart, kMuted);
      continue;
    }
    const double x1 = std::clamp(lower.px(c.estimate->lnRLow), kLeft, kRight);
    const double x2 = std::clamp(lower.px(c.estimate->lnRHigh), kLeft, kRight);
    page.line({x1, y}, {x2, y}, rgbOf(colourOf(i, n)), 8.0);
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

RenderedFigure renderPlot(const PlotInput& input, FigureFormat format) {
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
  const double headRoom = 18.0 * static_cast<double>(headLines.size() + conclusionLines.size());
  const double upperTop = 80.0 + headRoom;
  const double lowerTop = upperTop + kPanelHeight + kPanelGap;
  const double stripTop = lowerTop + kPanelHeight + 60.0;
  Panel upper{upperTop, upperTop + kPanelHeight, padded(x, -1.0, 0.0), padded(lnC, -1.0, 0.0)};
  Panel lower{lowerTop, lowerTop + kPanelHeight, upper.x, Range{0.0, slopeTop}};
  double height = stripTop + kStripRow * static_cast<double>(std::max<std::size_t>(n, 1)) + 30.0;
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
    const double top = height + 40.0;
    delayPanel = Panel{top, top + kSmallPanelHeight, padded(tau, 0.0, 1.0), padded(information, 0.0, 1.0)};
    height = delayPanel->bottom + 60.0;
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
    const double top = height + 40.0;
    caoPanel = Panel{top, top + kSmallPanelHeight, padded(m, 0.0, 1.0), padded(e, 0.0, 1.2)};
    height = caoPanel->bottom + 60.0;
  }

  const std::string title = input.title.empty() ? "Correlation integral and local slopes" : input.title;
  return rendered(format, height, title, [&](Page& page) {
    page.text(title, kWidth / 2, 28, kTitleSize, Page::Anchor::kMiddle);
    double lineY = 50.0;
    for (const std::string& s : headLines) {
      page.text(s, kWidth / 2, lineY, kFontSize, Page::Anchor::kMiddle);
      lineY += 18.0;
    }
    for (const std::string& s : conclusionLines) {
      page.text(s, kWidth / 2, lineY, kFontSize, Page::Anchor::kMiddle);
      lineY += 18.0;
    }
    page.text("Correlation integral C(r)", kLeft, upper.top - 14, kHeadingSize);
    page.text("Local slopes d ln C / d ln r", kLeft, lower.top - 20, kHeadingSize);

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
        page.polyline(lower, run, rgbOf(colourOf(i, n)), 1.2);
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

RenderedFigure renderSpaceTimePlot(const SpaceTimePlotInput& input, FigureFormat format) {
  const SpaceTimeSeparation& stp = input.separation;
  Range dt;
  Range distance;
  for (int s : stp.separations) dt.take(static_cast<double>(s));
  if (input.theilerWindow) dt.take(static_cast<double>(*input.theilerWindow));
  distance.take(0.0);
  for (const std::vector<double>& c : stp.distances) {
    for (double d : c) distance.take(d);
  }
  const double top = 80.0;
  Panel panel{top, top + kPanelHeight + 100.0, padded(dt, 0.0, 1.0), padded(distance, 0.0, 1.0)};
  panel.x.lo = std::max(panel.x.lo, 0.0);
  panel.y.lo = 0.0;
  const double height = panel.bottom + 60.0;
  const std::string title = input.title.empty() ? "Space-time separation plot" : input.title;
  return rendered(format, height, title, [&](Page& page) {
    page.text(title, kWidth / 2, 28, kTitleSize, Page::Anchor::kMiddle);
    page.text("Distance within which a share of the pairs at time separation dt lie", kLeft, top - 14,
              kHeadingSize);
    axes(page, panel, "time separation dt (samples)", "distance r", 10);
    const std::size_t n = std::min(stp.distances.size(), kSpaceTimePercents.size());
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<double>& c = stp.distances[i];
      std::vector<std::vector<Point>> pieces(1);
      for (std::size_t k = 0; k < stp.separations.size() && k < c.size(); ++k) {
        if (!std::isfinite(c[k])) {
          if (!pieces.back().empty()) pieces.emplace_back();
          continue;
        }
        pieces.back().push_back(Point{panel.px(stp.separations[k]), panel.py(c[k])});
      }
      for (const auto& piece : pieces) page.polyline(panel, piece, rgbOf(colourOf(i, n)), 1.5);
    }
    if (input.theilerWindow) {
      const double xw = panel.px(*input.theilerWindow);
      page.polyline(panel, {{xw, panel.top}, {xw, panel.bottom}}, kBlack, 1.2, true);
    }
    frame(page, panel);
    // Top right, above the largest contour's far end, in the order the
    // contours stack.
    double ly = panel.top + 20;
    // On a white card, as the contours may run through this corner.
    const double rows = static_cast<double>(n + (input.theilerWindow ? 1 : 0));
    page.rect(kRight - 160, panel.top + 8, 150, 18 * rows + 6, Rgb{1.0, 1.0, 1.0}, true);
    page.rect(kRight - 160, panel.top + 8, 150, 18 * rows + 6, kGrid, false);
    for (std::size_t i = n; i-- > 0;) {
      page.legendEntry(kRight - 150, ly, rgbOf(colourOf(i, n)), 2.0, false,
                       fixedText(kSpaceTimePercents[i], 0) + " % of pairs");
      ly += 18;
    }
    if (input.theilerWindow) {
      page.legendEntry(kRight - 150, ly, kBlack, 1.2, true, "W = " + std::to_string(*input.theilerWindow));
    }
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
  plot.conclusion = content.verdict;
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
