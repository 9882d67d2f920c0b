/*
 * Turns a pair histogram into accumulated counts at the sampled bins, and each such count into a
 * curve row, or into the fault of the first logarithm that cannot be taken.
 */
#include "engine/correlation_curve.h"

#include <cmath>

namespace corrsum {

SampledCounts accumulateAndSample(PairHistogram& histogram) {
  auto& bins = histogram.bins;
  // Bin 1 keeps its own count, and each later bin adds the already accumulated bin before it, so
  // one forward pass gives the prefix sums.
  for (std::size_t b = 2; b <= kBinsInUse; ++b) bins[b] += bins[b - 1];
  SampledCounts counts{};
  const auto& sampled = sampledBins();
  for (int i = 0; i < kDistinctSampledBins; ++i) counts[i] = bins[static_cast<std::size_t>(sampled[i])];
  return counts;
}

LogFault logFaultOf(float x) {
  if (x == 0.0f) return LogFault::zeroArgument;
  // Also true for -Infinity and every NaN, which compare false to zero.
  if (!(x > 0.0f)) return LogFault::negativeArgument;
  return LogFault::none;
}

CurveRowResult curveRow(std::int32_t bin, std::int64_t count, PairCount pairCount, float rat) {
  const auto n = static_cast<float>(count);
  // Bin b holds scaled distances below b, so bin / Rat is the squared distance at the top of that
  // bin.
  const auto r2 = static_cast<float>(static_cast<double>(bin) / static_cast<double>(rat));
  const auto q = static_cast<float>(static_cast<double>(n) / static_cast<double>(pairCount));
  CurveRowResult result;
  if ((result.fault = logFaultOf(r2)) != LogFault::none) return result;
  if ((result.fault = logFaultOf(q)) != LogFault::none) return result;
  result.row.lnR = static_cast<float>(std::log(static_cast<double>(r2)) / 2.0);
  result.row.lnC = static_cast<float>(std::log(static_cast<double>(q)));
  return result;
}

}  // namespace corrsum
