/*
 * Implements the drawing helpers both figures share: colours picked along a curve by index, text
 * made into valid UTF-8, ranges widened for an axis, and segments cut to a panel's rectangle. Page
 * wraps one cairo context and sets its colour, width, cap and dash before each stroke; line and
 * polyline reset the dash after stroking so the next shape starts solid. Page::text and upwardText
 * append the box of each string they draw to the caller's vector. axes and frame build a panel's
 * furniture out of Page's calls.
 */
#include "report/formats/figure_page.h"

#include <algorithm>

#include "report/analysis/number_text.h"

namespace corrsum::report::drawing {

using namespace layout;

std::array<int, 3> dimensionBytes(std::size_t index, std::size_t count) {
  // t runs from 0.05 for the first index to 0.95 for the last, so the ends of the curve are never
  // used; a single dimension takes the middle. With count 3, indexes 0, 1 and 2 give t = 0.05, 0.5
  // and 0.95.
  const double t = count <= 1 ? 0.5 : 0.05 + 0.9 * static_cast<double>(index) / static_cast<double>(count - 1);
  // Each channel is a fifth-degree polynomial in t, evaluated in nested (Horner) form.
  const double r = 0.13572138 + t * (4.61539260 + t * (-42.66032258 + t * (132.13108234 + t * (-152.94239396 + t * 59.28637943))));
  const double g = 0.09140261 + t * (2.19418839 + t * (4.84296658 + t * (-14.18503333 + t * (4.27729857 + t * 2.82956604))));
  const double b = 0.10667330 + t * (12.64194608 + t * (-60.58204836 + t * (110.36276771 + t * (-89.90310912 + t * 27.34824973))));
  // The polynomials can stray slightly outside [0, 1], so each channel is clamped before it is
  // scaled to 0..255 and rounded.
  const auto byte = [](double v) { return static_cast<int>(std::lround(255.0 * std::clamp(v, 0.0, 1.0))); };
  return {byte(r), byte(g), byte(b)};
}

Rgb dimensionColour(std::size_t index, std::size_t count) {
  const std::array<int, 3> bytes = dimensionBytes(index, count);
  return Rgb{bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0};
}

Rgb paler(Rgb c, double opacity) {
  // Blends each channel toward white: opacity 1 keeps the colour and 0 gives white, so r 0.2 at
  // opacity 0.5 becomes 1 - 0.5 * 0.8 = 0.6.
  return Rgb{1.0 - opacity * (1.0 - c.r), 1.0 - opacity * (1.0 - c.g), 1.0 - opacity * (1.0 - c.b)};
}

std::string validUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length (1 to 4); a continuation byte or 0xf8 and
    // above gives 0 and is rejected.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // Rejects a sequence running past the end, and lead bytes 0xc0 and 0xc1, whose two-byte forms
    // would be overlong.
    bool ok = n > 0 && i + n <= text.size() && !(n == 2 && c < 0xc2);
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (ok && n == 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // For three bytes: after 0xe0 the second byte must be at least 0xa0 (no overlong form), and
      // after 0xed below 0xa0 (no surrogate).
      ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0);
    }
    if (ok && n == 4) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // For four bytes: no lead above 0xf4, no overlong form after 0xf0, and nothing past U+10FFFF
      // after 0xf4.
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

// -0.0 compares equal to 0.0, so this swaps it for +0.0 and a tick never reads "-0.00".
std::string label(double v, int decimals) { return fixedText(v == 0.0 ? 0.0 : v, decimals); }

Range padded(Range r, double fallbackLo, double fallbackHi) {
  if (r.empty()) return Range{fallbackLo, fallbackHi};
  // A range narrower than 1e-9 counts as a point; [5, 5] becomes [4.5, 5.5].
  if (r.hi - r.lo < 1e-9) return Range{r.lo - 0.5, r.hi + 0.5};
  // A 3 % margin on each side: [2, 12] becomes [1.7, 12.3].
  const double margin = 0.03 * (r.hi - r.lo);
  return Range{r.lo - margin, r.hi + margin};
}

bool clipSegment(const Panel& p, Point& a, Point& b) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Each row holds p and q for the left, right, top and bottom edge; the point at parameter t is
  // inside an edge while t * p <= q.
  const double edges[4][2] = {{-dx, a.x - kLeft}, {dx, kRight - a.x}, {-dy, a.y - p.top}, {dy, p.bottom - a.y}};
  for (const auto& e : edges) {
    if (e[0] == 0.0) {
      // Parallel to this edge (p = 0): wholly outside when q < 0, otherwise this edge does not cut
      // it.
      if (e[1] < 0.0) return false;
      continue;
    }
    const double t = e[1] / e[0];
    // A negative p means the segment enters through this edge, so t raises the start; a positive
    // one means it leaves, so t lowers the end.
    if (e[0] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // The clipped start is computed before a is overwritten, because b's new point also comes from
  // the original a. A segment from kLeft - 10 to kLeft + 10 inside the panel's height gets t0 =
  // 0.5 and starts at kLeft.
  const Point start{a.x + t0 * dx, a.y + t0 * dy};
  b = Point{a.x + t1 * dx, a.y + t1 * dy};
  a = start;
  return true;
}

Page::Page(cairo_t* cr, std::vector<PlacedText>& texts) : cr_(cr), texts_(texts) {
  // The font face and round line joins are set once here and hold for everything later drawn on
  // this context.
  cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

void Page::colour(Rgb c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }

void Page::pen(Rgb c, double width, cairo_line_cap_t cap, bool dashed) {
  colour(c);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, cap);
  if (dashed) cairo_set_dash(cr_, kDash, 2, 0.0);
}

void Page::line(Point a, Point b, Rgb c, double width, bool dashed) {
  pen(c, width, CAIRO_LINE_CAP_BUTT, dashed);
  cairo_move_to(cr_, a.x, a.y);
  cairo_line_to(cr_, b.x, b.y);
  cairo_stroke(cr_);
  // Clears the dash so later strokes, including rect's, are solid.
  cairo_set_dash(cr_, nullptr, 0, 0.0);
}

void Page::rect(double x, double y, double w, double h, Rgb c, bool filled, double width) {
  colour(c);
  cairo_rectangle(cr_, x, y, w, h);
  if (filled) {
    cairo_fill(cr_);
  } else {
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
  }
}

void Page::polygon(const std::vector<Point>& points, Rgb c) {
  // Fewer than three points enclose no area, so nothing is drawn.
  if (points.size() < 3) return;
  colour(c);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

void Page::polyline(const Panel& p, const std::vector<Point>& points, Rgb c, double width, bool dashed) {
  if (points.size() < 2) return;
  pen(c, width, CAIRO_LINE_CAP_ROUND, dashed);
  bool open = false;
  Point last{0.0, 0.0};
  // Every clipped piece is added to one path and stroked once, so round joins and the dash pattern
  // continue across pieces.
  for (std::size_t i = 1; i < points.size(); ++i) {
    Point a = points[i - 1], b = points[i];
    if (!clipSegment(p, a, b)) {
      open = false;
      continue;
    }
    // A new subpath starts only where the clip broke contact with the last piece's end, so no line
    // is drawn along the panel edge between two cut pieces.
    if (!open || a.x != last.x || a.y != last.y) cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    open = true;
    last = b;
  }
  cairo_stroke(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0.0);
}

double Page::textWidth(const std::string& text, double size) {
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t e;
  // x_advance is used rather than the ink width, so leading and trailing spaces count toward the
  // width.
  cairo_text_extents(cr_, validUtf8(text).c_str(), &e);
  return e.x_advance;
}

void Page::text(const std::string& given, double x, double y, double size, Anchor anchor, Rgb c) {
  const std::string s = validUtf8(given);
  const double w = textWidth(s, size);
  double left = anchor == Anchor::kStart ? x : anchor == Anchor::kMiddle ? x - w / 2 : x - w;
  // The text is pushed back inside the margins; text wider than that span starts at kMargin, since
  // max is applied last.
  left = std::max(kMargin, std::min(left, kWidth - kMargin - w));
  colour(c);
  cairo_move_to(cr_, left, y);
  cairo_text_path(cr_, s.c_str());
  cairo_fill(cr_);
  cairo_font_extents_t f;
  // The font size textWidth set is still current, so these extents match the drawn size.
  cairo_font_extents(cr_, &f);
  // Records the box: left, top (baseline minus ascent), width and height.
  texts_.push_back(PlacedText{s, left, y - f.ascent, w, f.ascent + f.descent});
}

void Page::upwardText(const std::string& given, double x, double y, double size) {
  const std::string s = validUtf8(given);
  const double w = textWidth(s, size);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -M_PI / 2);
  colour(kBlack);
  // After rotating, the string runs upward from (x, y); starting at -w/2 along its baseline
  // centres it vertically on y.
  cairo_move_to(cr_, -w / 2, 0.0);
  cairo_text_path(cr_, s.c_str());
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_font_extents_t f;
  cairo_font_extents(cr_, &f);
  // The recorded box is the turned one: its width is the font's height and its height the string's
  // width.
  texts_.push_back(PlacedText{s, x - f.ascent, y - w / 2, f.ascent + f.descent, w});
}

std::vector<std::string> Page::wrapped(const std::string& s, double width, double size) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = s.find(' ', pos);
    if (end == std::string::npos) end = s.size();
    std::string word = s.substr(pos, end - pos);
    // A word wider than the line is split into prefixes; a single-byte word is left whole even
    // when too wide.
    while (textWidth(word, size) > width && word.size() > 1) {
      if (!current.empty()) lines.push_back(current);
      // Steps past UTF-8 continuation bytes so a split never cuts a character in two.
      const auto next = [&](std::size_t i) {  // the next character's start
        do {
          ++i;
        } while (i < word.size() && (static_cast<unsigned char>(word[i]) & 0xc0) == 0x80);
        return i;
      };
      // The prefix takes at least one character, even if that alone is too wide, so the loop
      // always shrinks the word. If `width` holds four letters, "abcdefghij" gives "abcd" and
      // "efgh", and "ij" goes on as an ordinary word.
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
    // Stepping past the space means text split at every single space, so two spaces in a row give
    // an empty word and the spacing is kept.
    pos = end + 1;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

void Page::legendEntry(double x, double y, Rgb c, double width, bool dashed, const std::string& s) {
  line({x, y}, {x + kLegendLine, y}, c, width, dashed);
  // The label starts kLegendTextGap to the right, and its baseline drops by kTextDrop from the
  // line's height.
  text(s, x + kLegendTextGap, y + kTextDrop, kFontSize);
}

void axes(Page& page, const Panel& p, const std::string& xTitle, const std::string& yTitle, int xTarget) {
  const AxisTicks xt = niceTicks(p.x.lo, p.x.hi, xTarget);
  const AxisTicks yt = niceTicks(p.y.lo, p.y.hi, 6);
  // Grid lines go down first so that the ticks, labels and data drawn later lie on top of them.
  for (double v : xt.values) page.line({p.px(v), p.top}, {p.px(v), p.bottom}, kGrid, 1.0);
  for (double v : yt.values) page.line({kLeft, p.py(v)}, {kRight, p.py(v)}, kGrid, 1.0);
  for (double v : xt.values) {
    page.line({p.px(v), p.bottom}, {p.px(v), p.bottom + kTickLength}, kBlack, 1.0);
    page.text(label(v, xt.decimals), p.px(v), p.bottom + kTickLabelDrop, kFontSize, Page::Anchor::kMiddle);
  }
  for (double v : yt.values) {
    page.line({kLeft - kTickLength, p.py(v)}, {kLeft, p.py(v)}, kBlack, 1.0);
    // y labels end kTickLabelGap left of the axis; kTextDrop lowers the baseline relative to the
    // tick's height.
    page.text(label(v, yt.decimals), kLeft - kTickLabelGap, p.py(v) + kTextDrop, kFontSize, Page::Anchor::kEnd);
  }
  page.text(xTitle, (kLeft + kRight) / 2, p.bottom + kAxisTitleDrop, kFontSize, Page::Anchor::kMiddle);
  page.upwardText(yTitle, kAxisTitleX, (p.top + p.bottom) / 2, kFontSize);
}

void frame(Page& page, const Panel& p) { page.rect(kLeft, p.top, kRight - kLeft, p.bottom - p.top, kBlack, false); }

}  // namespace corrsum::report::drawing
