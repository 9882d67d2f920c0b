// Series and SeriesExtremes: the loaded values, shared by every job.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace corrsum {

/// The largest number of values the console program loads. The engine
/// itself takes a series of any length: a Series built with a larger
/// capacity is counted like any other.
inline constexpr std::int32_t kSeriesCapacity = 150000;

/// Single-precision values indexed from 1 (entry 0 unused) and their count.
/// Entries beyond the count hold 0.0 for the whole run. The default holds
/// room for kSeriesCapacity values; Series(400000) holds room for 400000,
/// each 0.0 until it is loaded.
struct Series {
  Series() = default;
  explicit Series(std::int32_t capacity) : values(static_cast<std::size_t>(capacity) + 1, 0.0f) {}

  std::vector<float> values = std::vector<float>(kSeriesCapacity + 1, 0.0f);
  std::int32_t count = 0;

  /// The number of values this series has room for.
  std::int32_t capacity() const { return static_cast<std::int32_t>(values.size()) - 1; }
  float at(std::int64_t i) const { return values[static_cast<std::size_t>(i)]; }
};

struct SeriesExtremes {
  float minimum = 0.0f;
  float maximum = 0.0f;
};

/// The least and the largest of `values`, each compared with the first
/// value onwards by < and >, so a NaN after the first is never taken; 0 and
/// 0 for no values. {2, -1, 3} gives -1 and 3.
inline SeriesExtremes extremesOf(std::span<const float> values) {
  if (values.empty()) return {};
  SeriesExtremes extremes{values.front(), values.front()};
  for (const float value : values.subspan(1)) {
    if (value < extremes.minimum) extremes.minimum = value;
    if (value > extremes.maximum) extremes.maximum = value;
  }
  return extremes;
}

}  // namespace corrsum
