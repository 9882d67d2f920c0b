/*
 * Builds a distance scale from the series' extent or from a chosen top distance; both round
 * R-Maximum to float first and derive Rat from that rounded value.
 */
#include "engine/distance_scale.h"

namespace corrsum {

DistanceScale prepareScale(const SeriesExtremes& extremes, std::int32_t ndim, std::int32_t rangeFlag) {
  const double d = static_cast<double>(extremes.maximum) - static_cast<double>(extremes.minimum);
  DistanceScale scale;
  scale.rMaximum = static_cast<float>(d * d * static_cast<double>(ndim));
  // The 1.1 widening is applied in float, before Rat is taken from it.
  if (rangeFlag == 1) scale.rMaximum = scale.rMaximum * 1.1f;
  scale.rat = static_cast<float>(static_cast<double>(kBinsInUse) / static_cast<double>(scale.rMaximum));
  return scale;
}

DistanceScale scaleUpTo(double top) {
  DistanceScale scale;
  scale.rMaximum = static_cast<float>(top * top);
  scale.rat = static_cast<float>(static_cast<double>(kBinsInUse) / static_cast<double>(scale.rMaximum));
  return scale;
}

}  // namespace corrsum
