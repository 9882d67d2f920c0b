#include "engine/sampling_schedule.h"

namespace corrsum {
namespace {

struct Schedule {
  std::array<std::int32_t, kScheduleVisits> visits{};
  std::array<std::int32_t, kDistinctSampledBins> distinct{};
  std::array<std::int16_t, kScheduleVisits> index{};

  // The counts of the arrays are those of the same walk (static_asserts in
  // the header), so every write below is within bounds.
  constexpr Schedule() {
    std::size_t count = 0;
    schedule_detail::forEachVisit([&](std::int32_t b) { visits.at(count++) = b; });
    std::size_t distinctCount = 0;
    for (std::size_t v = 0; v < visits.size(); ++v) {
      if (distinctCount == 0 || distinct.at(distinctCount - 1) != visits[v]) distinct.at(distinctCount++) = visits[v];
      index[v] = static_cast<std::int16_t>(distinctCount - 1);
    }
  }
};

// Built at compile time: a wrong count stops the build.
constexpr Schedule kSchedule;

}  // namespace

const std::array<std::int32_t, kScheduleVisits>& samplingSchedule() { return kSchedule.visits; }
const std::array<std::int32_t, kDistinctSampledBins>& sampledBins() { return kSchedule.distinct; }
const std::array<std::int16_t, kScheduleVisits>& visitSampleIndex() { return kSchedule.index; }

}  // namespace corrsum
