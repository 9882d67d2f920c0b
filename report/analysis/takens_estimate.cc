#include "report/analysis/takens_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/distance_cells.h"
#include "engine/sampling_schedule.h"
#include "report/analysis/number_text.h"

namespace corrsum::report {

namespace {

// Bisection steps for the root: the bracket [kLeast, kMost] halves each
// step in ln D, far below a double's resolution after 200.
constexpr int kRootSteps = 200;
constexpr double kLeastDimension = 1e-9;
constexpr double kMostDimension = 1e4;
// The two-sided 95 % point of the normal distribution.
constexpr double kNormal95 = 1.959963984540054;

// 1 / D - L / (exp(D L) - 1): the expected ln(rMax / d) under dimension D
// for distances in [rMax e^-L, rMax); 1 / D for L infinite.
double expectedLog(double d, double span) {
  if (!std::isfinite(span)) return 1.0 / d;
  return 1.0 / d - span / std::expm1(d * span);
}

// The Fisher information of one distance at dimension D.
double information(double d, double span) {
  if (!std::isfinite(span)) return 1.0 / (d * d);
  const double e = std::expm1(d * span);
  return 1.0 / (d * d) - span * span * (e + 1.0) / (e * e);
}

// The root of expectedLog(D) = meanLog, falling in D; 0 where meanLog is
// at or above its value as D goes to 0 (L / 2).
double solveDimension(double meanLog, double span) {
  if (!(meanLog > 0.0)) return kMostDimension;
  if (std::isfinite(span) && !(meanLog < span / 2.0)) return 0.0;
  double low = kLeastDimension, high = kMostDimension;
  for (int i = 0; i < kRootSteps; ++i) {
    const double middle = std::sqrt(low * high);
    if (expectedLog(middle, span) > meanLog)
      low = middle;
    else
      high = middle;
  }
  return std::sqrt(low * high);
}

}  // namespace

TakensEstimate takensFromMoments(double pairs, double meanLog, double vectors, double rMin, double rMax) {
  TakensEstimate estimate;
  estimate.rMin = rMin;
  estimate.rMax = rMax;
  estimate.pairs = pairs;
  if (!(pairs > 0.0)) {
    estimate.refusal = "no pair lies between r = " + fixedText(rMin, 6) + " and " + fixedText(rMax, 6);
    return estimate;
  }
  const double span = rMin > 0.0 ? std::log(rMax / rMin) : std::numeric_limits<double>::infinity();
  estimate.dimension = solveDimension(meanLog, span);
  estimate.boundLow = estimate.boundHigh = estimate.dimension;
  estimate.effectivePairs = std::min(pairs, vectors);
  if (estimate.dimension > 0.0) {
    const double error = kNormal95 / std::sqrt(estimate.effectivePairs * information(estimate.dimension, span));
    estimate.low = std::max(0.0, estimate.dimension - error);
    estimate.high = estimate.dimension + error;
  }
  return estimate;
}

TakensEstimate takensFromPairs(std::span<const float> values, int dim, int delay, int theiler, double rMin,
                               double rMax) {
  const auto n = static_cast<std::int64_t>(values.size());
  const std::int64_t vectors = n - static_cast<std::int64_t>(dim - 1) * delay;
  if (dim < 1 || delay < 1 || theiler < 0 || !(rMin >= 0.0 && rMin < rMax) || vectors < 2) {
    TakensEstimate refused;
    refused.refusal = "the per-pair estimate needs NDIM and T of at least 1, a window of at least 0, 0 <= r_min < "
                      "r_max and two delay vectors";
    return refused;
  }
  const double lowSquared = rMin * rMin, highSquared = rMax * rMax;
  double pairs = 0.0, sumLog = 0.0;
  for (std::int64_t i = 0; i < vectors; ++i)
    for (std::int64_t j = i + theiler + 1; j < vectors; ++j) {
      // The sum of squares in increasing k, as the engine forms it.
      double squared = 0.0;
      for (int k = 0; k < dim; ++k) {
        const double diff = static_cast<double>(values[static_cast<std::size_t>(j + k * delay)]) -
                            static_cast<double>(values[static_cast<std::size_t>(i + k * delay)]);
        squared += diff * diff;
      }
      if (squared < highSquared && squared >= lowSquared && squared > 0.0) {
        pairs += 1.0;
        sumLog += 0.5 * std::log(highSquared / squared);
      }
    }
  return takensFromMoments(pairs, pairs > 0.0 ? sumLog / pairs : 0.0, static_cast<double>(vectors), rMin, rMax);
}

CellEdges cellEdges(std::int32_t cell) {
  std::int32_t first = 0;  // the decade's first cell
  std::int32_t bottom = 0;
  for (std::size_t i = 0; i < kScaleDecades.size(); ++i) {
    const std::int32_t top = 10 * kScaleDecades[i].base;
    const std::int32_t stride = i == 0 ? 1 : kScaleDecades[i].stride;
    const std::int32_t cells = (top - bottom) / stride;
    if (cell < first + cells) {
      const double low = bottom + static_cast<double>(cell - first) * stride;
      return {low, low + stride};
    }
    first += cells;
    bottom = top;
  }
  return {static_cast<double>(kBinsInUse), std::numeric_limits<double>::infinity()};
}

TakensEstimate takensFromCells(std::span<const std::int64_t> cells, float rat, double vectors, double rMin,
                               double rMax) {
  TakensEstimate estimate;
  const double scale = static_cast<double>(rat);
  if (cells.size() < static_cast<std::size_t>(kDistanceCells) || !(scale > 0.0) || !std::isfinite(scale) ||
      !(rMin >= 0.0 && rMin < rMax)) {
    estimate.refusal = "the estimate from cells needs the " + std::to_string(kDistanceCells) +
                       " cells of one dimension, a finite scale and 0 <= r_min < r_max";
    return estimate;
  }
  const double lowScaled = rMin * rMin * scale, highScaled = rMax * rMax * scale;
  // The cells wholly inside [lowScaled, highScaled), never cell 0.
  std::int32_t first = 1, last = -1;
  while (first < kBeyondScaleCell && cellEdges(first).low < lowScaled) ++first;
  for (std::int32_t c = first; c < kBeyondScaleCell && cellEdges(c).high <= highScaled; ++c) last = c;
  if (last < first) {
    estimate.refusal = "no whole distance cell lies between r = " + fixedText(rMin, 6) + " and " + fixedText(rMax, 6);
    return estimate;
  }
  const double top = cellEdges(last).high;
  const double bottom = cellEdges(first).low;
  const double movedMin = std::sqrt(bottom / scale), movedMax = std::sqrt(top / scale);
  // ln(rMax / d) = ln(top / x) / 2 for the scaled squared distance x.
  double pairs = 0.0, atMiddle = 0.0, atLow = 0.0, atHigh = 0.0;
  for (std::int32_t c = first; c <= last; ++c) {
    const auto count = static_cast<double>(cells[static_cast<std::size_t>(c)]);
    if (count == 0.0) continue;
    const CellEdges edges = cellEdges(c);
    const double fromLow = 0.5 * std::log(top / edges.low), fromHigh = 0.5 * std::log(top / edges.high);
    pairs += count;
    atLow += count * fromLow;
    atHigh += count * fromHigh;
    atMiddle += count * 0.5 * (fromLow + fromHigh);
  }
  if (pairs == 0.0) {
    estimate = takensFromMoments(0.0, 0.0, vectors, movedMin, movedMax);
    return estimate;
  }
  estimate = takensFromMoments(pairs, atMiddle / pairs, vectors, movedMin, movedMax);
  // At the lower edges the distances are smallest, ln(rMax / d) largest and
  // D least.
  estimate.boundLow = takensFromMoments(pairs, atLow / pairs, vectors, movedMin, movedMax).dimension;
  estimate.boundHigh = takensFromMoments(pairs, atHigh / pairs, vectors, movedMin, movedMax).dimension;
  return estimate;
}

}  // namespace corrsum::report
