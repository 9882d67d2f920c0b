// Reading a series file for the series mode: the same free-format values,
// one per line, that corrsum reads, with a bad value reported by its line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corrsum::report {

/// The values of a series file, or where and why reading stopped.
struct SeriesReadResult {
  std::vector<float> values;
  /// 0 when the series was read; else the 1-based line of the bad value.
  int faultLine = 0;
  std::string fault;
  bool ok() const { return faultLine == 0; }
};

/// Reads up to `limit` values (all when nothing), each the first value of
/// the next line that holds one, exactly as corrsum reads its series:
/// blank lines are passed over, the rest of a line after its value is
/// ignored, a line holding only a null value (a comma, a slash) gives 0.0,
/// "1-2" is 0.01, "2.5d-1" 0.25, and a line that is exactly the byte 0x1A
/// ends the series. A line whose first value is malformed or out of the
/// single-precision range is a fault: "1.0\nabc\n" stops at line 2 with
/// values {1.0}.
SeriesReadResult readSeries(std::string_view bytes, std::optional<long long> limit = std::nullopt);

}  // namespace corrsum::report
