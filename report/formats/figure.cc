/*
 * Three independent helpers for the figures: one maps a file name's extension to a format, one
 * picks round tick positions for an axis, and one formats a dimension's colour as "#rrggbb".
 */
#include "report/formats/figure.h"

#include "report/files/path_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "report/formats/figure_page.h"

namespace corrsum::report {

std::optional<FigureFormat> figureFormatOf(std::string_view path) {
  std::string ext(extensionOf(path));
  // Lower-casing first lets "SVG" and "Svg" match the same format.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "svg") return FigureFormat::kSvg;
  if (ext == "png") return FigureFormat::kPng;
  if (ext == "pdf") return FigureFormat::kPdf;
  return std::nullopt;
}

AxisTicks niceTicks(double lo, double hi, int target) {
  AxisTicks ticks;
  // The negated comparison also rejects NaN bounds.
  if (!(hi > lo) || target < 1) return ticks;
  const double raw = (hi - lo) / target;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Used when even 5 × power is below raw; for raw 0.7 (power 0.1) the step becomes 1.
  double step = 10.0 * power;
  for (double f : {1.0, 2.0, 5.0}) {
    if (f * power >= raw) {
      step = f * power;
      break;
    }
  }
  // Step 0.5 gives floor(-0.301) = -1, so 1 decimal; the 1e-9 keeps log10(0.1) from flooring to
  // -2.
  ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  // Ticks as integer multiples of the step, so -0.3 is -3 x 0.1 and not an
  // accumulated -0.30000000000000004.
  const long long firstK = static_cast<long long>(std::ceil(lo / step - 1e-9));
  const long long lastK = static_cast<long long>(std::floor(hi / step + 1e-9));
  for (long long k = firstK; k <= lastK; ++k) ticks.values.push_back(static_cast<double>(k) * step);
  return ticks;
}

std::string colourOf(std::size_t index, std::size_t count) {
  const std::array<int, 3> bytes = drawing::dimensionBytes(index, count);
  char buffer[8];
  // '#', six hex digits and the terminator fill the eight bytes.
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", bytes[0], bytes[1], bytes[2]);
  return buffer;
}

}  // namespace corrsum::report
