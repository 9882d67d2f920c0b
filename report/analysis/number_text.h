// fixedText: a number as the report's texts print it.
#pragma once

#include <cstdio>
#include <string>

namespace corrsum::report {

/// `value` with `decimals` digits after the point, as printf's %.*f writes it
/// (%+.*f with `withSign`): fixedText(1.2345) is "1.234" or "1.235" as the
/// binary value rounds, fixedText(-0.0001) is "-0.000", fixedText(0.5, 2,
/// true) is "+0.50".
inline std::string fixedText(double value, int decimals = 3, bool withSign = false) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, withSign ? "%+.*f" : "%.*f", decimals, value);
  return buffer;
}

}  // namespace corrsum::report
