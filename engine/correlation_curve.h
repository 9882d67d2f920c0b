// The correlation curve: accumulated pair counts at the sampled bins, and
// the rows of ln r and ln C(r) written for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <climits>

#include "engine/pair_histogram.h"
#include "engine/sampling_schedule.h"

namespace corrsum {

/// The number of pairs whose bin is at most sampledBins()[i], for each
/// distinct sampled bin: all that a curve depends on.
using SampledCounts = std::array<std::int64_t, kDistinctSampledBins>;

/// Accumulates bins 1 to kBinsInUse of `histogram` in place (bin b becomes the
/// number of pairs in bins 1 .. b) and returns the counts at the sampled
/// bins.
SampledCounts accumulateAndSample(PairHistogram& histogram);

struct CurveRow {
  float lnR;
  float lnC;
};

/// Why a curve logarithm cannot be taken: its argument is zero (of either
/// sign), or it is negative (subnormal values included), -Infinity or a NaN.
/// The curve only finds the fault; ending the run on it is its caller's
/// business.
enum class LogFault { none, zeroArgument, negativeArgument };

/// The fault of the logarithm of `x`: 0.0f and -0.0f give zeroArgument;
/// -1e-45f, -Infinity and NaN negativeArgument; +Infinity and every positive
/// value none.
LogFault logFaultOf(float x);

/// A row, or the fault of its first logarithm that cannot be taken.
struct CurveRowResult {
  CurveRow row{};
  LogFault fault = LogFault::none;
};

/// The row of one visit with a non-zero count: n = count rounded to float;
/// r2 = bin / Rat in double, to float; q = n / pairCount in double (the
/// count of pairs taken exactly), to float; ln r = log(r2) / 2 and
/// ln C = log(q), each logarithm in double and rounded to float. r2 is
/// checked first, then q: a fault leaves the row unset. One pair in bin
/// 250001 of Rat 1000000 makes bin 252000 the first row: (-0.6891631, 0);
/// a pair count of -1 (beyond the counter's limits) gives q = -1 and
/// negativeArgument.
CurveRowResult curveRow(std::int32_t bin, std::int64_t count, PairCount pairCount, float rat);

/// Calls emit(row) for every visit of the schedule whose count is not zero,
/// in schedule order, each row built just before it is emitted. Stops at
/// the first row that cannot be built and returns its fault, so the rows
/// before it are already written; LogFault::none after the last row. The
/// series 0, 0.5, 1 with NDIM 1 gives 163 rows. With `lastBin`, stops
/// before the first visit of a bin above it (a curve known only up to that
/// bin gives the first rows of the whole curve).
template <typename Emit>
LogFault forEachCurveRow(const SampledCounts& counts, PairCount pairCount, float rat, Emit&& emit,
                         std::int32_t lastBin = INT32_MAX) {
  const auto& visits = samplingSchedule();
  const auto& index = visitSampleIndex();
  for (int v = 0; v < kScheduleVisits; ++v) {
    if (visits[v] > lastBin) break;
    const std::int64_t count = counts[static_cast<std::size_t>(index[v])];
    if (count == 0) continue;
    const CurveRowResult result = curveRow(visits[v], count, pairCount, rat);
    if (result.fault != LogFault::none) return result.fault;
    emit(result.row);
  }
  return LogFault::none;
}

}  // namespace corrsum
