// What the report's figures share: their formats, the drawn result, the
// dimensions' colours and the axes' ticks. The figures themselves are
// curves_figure.h (the correlation integral with its local slopes) and
// space_time_figure.h (the space-time separation plot), each drawn once
// through cairo and written as SVG, PNG or PDF.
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


namespace corrsum::report {

enum class FigureFormat { kSvg, kPng, kPdf };

/// The format a figure's file name asks for by its extension, in any case:
/// "run/fig.SVG" gives kSvg, "a.png" kPng, "a.pdf" kPdf, "a.eps" or "a"
/// nothing.
std::optional<FigureFormat> figureFormatOf(std::string_view path);

/// A text as drawn: its top-left corner and size in page units (1/72 inch
/// for SVG and PDF, one pixel for PNG).
struct PlacedText {
  std::string text;
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

/// A drawn figure: the file's bytes, the page's size and every text placed
/// on it.
struct RenderedFigure {
  std::string bytes;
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

}  // namespace corrsum::report
