/*
 * Validates lists of embedding dimensions and builds sorted ones. check scans a list for its first
 * fault, of sorts a copy only after check passes, and between fills a contiguous run clipped to
 * kSmallest .. kLargest.
 */
#include "report/analysis/dimensions.h"

#include <algorithm>
#include <array>

namespace corrsum::report {

Dimensions::Check Dimensions::check(std::span<const int> given) {
  if (given.empty()) return {Check::empty, 0};
  std::array<bool, kLargest + 1> seen{};
  for (const int d : given) {
    // The range test must come before the seen lookup, because seen has indices 0 .. kLargest
    // only.
    if (d < kSmallest || d > kLargest) return {Check::outOfRange, d};
    if (seen[static_cast<std::size_t>(d)]) return {Check::repeated, d};
    seen[static_cast<std::size_t>(d)] = true;
  }
  return {};
}

std::optional<Dimensions> Dimensions::of(std::span<const int> given) {
  if (check(given).problem != Check::none) return std::nullopt;
  std::vector<int> sorted(given.begin(), given.end());
  std::sort(sorted.begin(), sorted.end());
  return Dimensions(std::move(sorted));
}

Dimensions Dimensions::between(int smallest, int largest) {
  std::vector<int> values;
  // Both ends are clipped, so between(-3, 3) gives {1, 2, 3}, and a smallest above largest gives
  // no dimension.
  for (int m = std::max(smallest, kSmallest); m <= std::min(largest, kLargest); ++m) values.push_back(m);
  return Dimensions(std::move(values));
}

}  // namespace corrsum::report
