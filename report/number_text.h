// fixedText: a number as the report's texts print it.
#pragma once

#include <cstdio>
#include <string>

namespace corrsum::report {

/// `value` with `decimals` digits after the point, as printf's %.*f writes it:
/// fixedText(1.2345) is "1.234" or "1.235" as the binary value rounds,
/// fixedText(-0.0001) is "-0.000".
inline std::string fixedText(double value, int decimals = 3) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace corrsum::report
