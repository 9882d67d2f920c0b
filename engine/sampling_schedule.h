// The sampling geometry of the correlation curve, written once: the bins
// the curve visits, spread evenly on a logarithmic scale of squared
// distance, and the decades that the scale, the schedule and the distance
// cells (distance_cells.h) are all derived from.
#pragma once

#include <array>
#include <cstdint>

namespace corrsum {

/// One decade of the scale: bins (base, 10 base] are visited with steps of
/// multiples of `stride`, and scaled distances q in [base, 10 base) fall
/// into cells `stride` bins wide (below the first decade, one bin a cell).
struct ScaleDecade {
  std::int32_t base;
  std::int32_t stride;
};

/// Bins 1 .. kSingleVisitBins are visited one by one; then the decades.
/// The distance cells of distance_cells.h follow from them:
///
///   q            for q < 1000          (cells 0 .. 999)
///   q / 10 + 900 for q < 10000         (cells 1000 .. 1899)
///   q / 100 + 1800 for q < 100000      (cells 1900 .. 2799)
///   q / 1000 + 2700 for q < 1000000    (cells 2800 .. 3699)
inline constexpr std::int32_t kSingleVisitBins = 100;
inline constexpr std::array<ScaleDecade, 4> kScaleDecades{{{100, 1}, {1000, 10}, {10000, 100}, {100000, 1000}}};

/// Bins 1 to kBinsInUse are the scale proper: the top of the last decade.
inline constexpr std::int32_t kBinsInUse = 10 * kScaleDecades.back().base;

namespace schedule_detail {

constexpr bool decadesAreRegular() {
  std::int32_t previous = kSingleVisitBins / 10;
  for (const ScaleDecade& d : kScaleDecades) {
    if (d.base != 10 * previous || d.stride * kSingleVisitBins != d.base) return false;
    previous = d.base;
  }
  return kScaleDecades.front().base == kSingleVisitBins;
}

// Calls visit(bin) for every visit in order: bins 1 .. kSingleVisitBins,
// then for each decade and mantissa k = 1 .. 9 the bins k base to
// (k + 1) base inclusive in steps of k stride.
template <typename Visit>
constexpr void forEachVisit(Visit&& visit) {
  for (std::int32_t b = 1; b <= kSingleVisitBins; ++b) visit(b);
  for (const ScaleDecade& d : kScaleDecades)
    for (std::int32_t k = 1; k <= 9; ++k)
      for (std::int32_t b = k * d.base; b <= (k + 1) * d.base; b += k * d.stride) visit(b);
}

constexpr int countVisits() {
  int count = 0;
  forEachVisit([&](std::int32_t) { ++count; });
  return count;
}

constexpr int countDistinctBins() {
  int count = 0;
  std::int32_t last = 0;
  forEachVisit([&](std::int32_t b) {
    if (b != last) ++count;
    last = b;
  });
  return count;
}

}  // namespace schedule_detail

static_assert(schedule_detail::decadesAreRegular(), "each decade is ten times the last, its stride a hundredth");

/// The number of visits and of distinct visited bins: bin 100 and each
/// decade's 2 base, 3 base, 5 base and 6 base are visited twice in a row;
/// the last visit is 999000.
inline constexpr int kScheduleVisits = schedule_detail::countVisits();
inline constexpr int kDistinctSampledBins = schedule_detail::countDistinctBins();
static_assert(kScheduleVisits == 1260 && kDistinctSampledBins == 1243);

/// Every visited bin, in visiting order.
const std::array<std::int32_t, kScheduleVisits>& samplingSchedule();

/// The distinct visited bins in increasing order.
const std::array<std::int32_t, kDistinctSampledBins>& sampledBins();

/// For each visit, the index of its bin in sampledBins().
const std::array<std::int16_t, kScheduleVisits>& visitSampleIndex();

}  // namespace corrsum
