#include "report/analysis/common_range.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "report/analysis/least_squares.h"
#include "report/analysis/number_text.h"

namespace corrsum::report {
namespace {

// The ln r stretch of one curve whose local slopes are backed by enough
// pairs (the lowest row of the slope window) and lie below the saturated
// top, as findScalingRegion reads it.
std::optional<std::pair<double, double>> usableStretch(const CurveAnalysis& c, double pairs, int window,
                                                       const RegionOptions& options) {
  const int n = static_cast<int>(c.points.size());
  int first = n;
  for (int i = 0; i < n; ++i) {
    if (std::exp(c.points[static_cast<std::size_t>(i)].lnC) * pairs * (1.0 + 1e-6) >= options.minPairs) {
      first = i;
      break;
    }
  }
  int last = -1;
  for (int i = n - 1; i >= 0; --i) {
    if (std::exp(c.points[static_cast<std::size_t>(i)].lnC) <= options.maxC) {
      last = i;
      break;
    }
  }
  const int half = window / 2;
  const int lo = first + half;
  const int hi = last - half;
  if (lo > hi) return std::nullopt;
  return std::make_pair(c.points[static_cast<std::size_t>(lo)].lnR, c.points[static_cast<std::size_t>(hi)].lnR);
}

}  // namespace

double slopeAt(const CurveAnalysis& curve, double lnR) {
  const std::vector<CurvePoint>& p = curve.points;
  const auto above = std::lower_bound(p.begin(), p.end(), lnR,
                                      [](const CurvePoint& q, double x) { return q.lnR < x; });
  if (above == p.end()) return std::nan("");
  const std::size_t j = static_cast<std::size_t>(above - p.begin());
  if (above->lnR == lnR || j == 0) return above->lnR == lnR ? curve.slopes[j] : std::nan("");
  const double x0 = p[j - 1].lnR, x1 = p[j].lnR;
  const double s0 = curve.slopes[j - 1], s1 = curve.slopes[j];
  const double w = (lnR - x0) / (x1 - x0);
  return s0 + w * (s1 - s0);
}

namespace {

// The noise scale: the grid points where the local slopes rise with NDIM
// by more than kNoiseRise per dimension (least squares over the compared
// dimensions), the largest of them the noise scale.
struct NoiseScan {
  std::size_t start = 0;  ///< the first grid point above the noise scale
  std::optional<double> noiseLnR;
  std::size_t defined = 0;  ///< grid points with a rise
  std::size_t rising = 0;   ///< those rising by more than kNoiseRise / 2
};
NoiseScan scanNoise(std::span<const CurveAnalysis> curves, const std::vector<double>& grid,
                    const std::vector<std::vector<double>>& slopes) {
  NoiseScan scan;
  std::vector<double> ndims, slopesHere(curves.size());
  for (const CurveAnalysis& c : curves) ndims.push_back(c.ndim);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    for (std::size_t d = 0; d < curves.size(); ++d) slopesHere[d] = slopes[d][i];
    const double rise = fitLine(ndims, slopesHere).slope;
    // NaN (a slope missing) counts as noise-free: it is no evidence.
    if (std::isfinite(rise)) ++scan.defined;
    if (rise > 0.5 * kNoiseRise) ++scan.rising;
    if (rise > kNoiseRise) {
      scan.start = i + 1;
      scan.noiseLnR = grid[i];
    }
  }
  return scan;
}

// The flattest stretch of the grid from `start` on spanning minSpan, the
// flatness being the worst of the compared curves'; first == grid.size()
// when no stretch has every slope defined and above kFlatSlope.
struct CommonCore {
  std::size_t first = 0, last = 0;
  double flatness = HUGE_VAL;
};
CommonCore flattestCommonCore(const std::vector<double>& grid, const std::vector<std::vector<double>>& slopes,
                              std::size_t start, double minSpan) {
  const std::size_t n = grid.size();
  CommonCore core{n, n, HUGE_VAL};
  std::vector<SlidingRange> windows;
  for (const std::vector<double>& s : slopes) windows.emplace_back(s);
  std::size_t end = start;
  for (std::size_t i = start; i < n; ++i) {
    end = std::max(end, i);
    while (end < n && grid[end] - grid[i] < minSpan) ++end;
    if (end >= n) break;
    double worst = 0.0;
    bool usable = true;
    for (SlidingRange& w : windows) {
      w.extendTo(end + 1);
      w.advanceTo(i);
      if (w.missing() > 0) {
        usable = false;
        continue;
      }
      const double mean = w.sum() / static_cast<double>(end - i + 1);
      if (mean < kFlatSlope) {
        usable = false;
        continue;
      }
      worst = std::max(worst, (w.max() - w.min()) / mean);
    }
    if (usable && worst < core.flatness) {
      core.flatness = worst;
      core.first = i;
      core.last = end;
    }
  }
  return core;
}

}  // namespace

CommonRange findCommonRange(std::span<const CurveAnalysis> curves, std::span<const double> pairs, int window,
                            const RegionOptions& options) {
  CommonRange range;
  if (curves.size() < 2) {
    range.reason = "a common range needs at least two embedding dimensions";
    return range;
  }
  double low = -HUGE_VAL, high = HUGE_VAL;
  for (std::size_t d = 0; d < curves.size(); ++d) {
    const auto stretch = usableStretch(curves[d], pairs[d], window, options);
    if (!stretch) {
      range.reason = "at NDIM " + std::to_string(curves[d].ndim) + " no part of the curve holds " +
                     fixedText(options.minPairs, 0) + " pairs below C = " + fixedText(options.maxC, 2);
      return range;
    }
    low = std::max(low, stretch->first);
    high = std::min(high, stretch->second);
  }
  if (!(high > low)) {
    range.reason = "the compared dimensions share no usable stretch of ln r";
    return range;
  }
  range.usableLow = low;
  range.usableHigh = high;

  // The grid, and every compared curve's slope on it.
  std::vector<double> grid;
  for (const CurvePoint& p : curves.front().points) {
    if (p.lnR >= low && p.lnR <= high) grid.push_back(p.lnR);
  }
  const std::size_t n = grid.size();
  const std::size_t k = curves.size();
  std::vector<std::vector<double>> slopes(k, std::vector<double>(n));
  for (std::size_t d = 0; d < k; ++d) {
    for (std::size_t i = 0; i < n; ++i) slopes[d][i] = slopeAt(curves[d], grid[i]);
  }

  const NoiseScan noise = scanNoise(curves, grid, slopes);
  const std::size_t start = noise.start;
  range.noiseLnR = noise.noiseLnR;
  // Noise up to the largest scale, and the slopes rising clearly with NDIM
  // (by half as much) at every scale below: no plateau anywhere.
  if (noise.defined > 0 && start >= n && noise.rising == noise.defined) {
    range.noiseEverywhere = true;
    range.reason = "the local slopes rise with NDIM at every scale from ln r = " + fixedText(low, 2) + " to " +
                   fixedText(high, 2) + " (by more than " + fixedText(0.5 * kNoiseRise, 2) +
                   " per dimension, and by more than " + fixedText(kNoiseRise, 1) + " at the largest)";
    return range;
  }
  if (!(high - low >= options.minSpan)) {
    range.reason = "the compared dimensions share a usable stretch of " + fixedText(std::max(high - low, 0.0), 2) +
                   " in ln r, less than " + fixedText(options.minSpan, 2);
    return range;
  }
  if (n == 0 || !(grid.back() - grid[start] >= options.minSpan)) {
    range.reason = "above the noise scale (ln r = " + fixedText(range.noiseLnR.value_or(low), 2) +
                   ") the compared dimensions share only " +
                   fixedText(n == 0 ? 0.0 : std::max(grid.back() - grid[start], 0.0), 2) + " in ln r, less than " +
                   fixedText(options.minSpan, 2);
    return range;
  }

  const CommonCore core = flattestCommonCore(grid, slopes, start, options.minSpan);
  const std::size_t bestFirst = core.first, bestLast = core.last;
  const double bestFlatness = core.flatness;
  if (bestFirst == n) {
    range.reason = "above the noise scale the compared dimensions have no stretch of " + fixedText(options.minSpan, 2) +
                   " in ln r with local slopes above " + fixedText(kFlatSlope, 2) + " in every one";
    return range;
  }
  if (bestFlatness > kMaxFlatness) {
    range.reason = "the local slopes of the compared dimensions never level off together: over every stretch of " +
                   fixedText(options.minSpan, 2) + " in ln r one of them varies by more than its mean";
    return range;
  }
  // Grown on both sides while every curve stays inside its own core band.
  std::vector<double> coreMin(k, HUGE_VAL), coreMax(k, -HUGE_VAL);
  for (std::size_t d = 0; d < k; ++d) {
    for (std::size_t i = bestFirst; i <= bestLast; ++i) {
      coreMin[d] = std::min(coreMin[d], slopes[d][i]);
      coreMax[d] = std::max(coreMax[d], slopes[d][i]);
    }
  }
  const auto inBands = [&](std::size_t i) {
    for (std::size_t d = 0; d < k; ++d) {
      const double slack = 1e-3 * 0.5 * (coreMin[d] + coreMax[d]);
      const double s = slopes[d][i];
      if (!std::isfinite(s) || s < coreMin[d] - slack || s > coreMax[d] + slack) return false;
    }
    return true;
  };
  std::size_t first = bestFirst, last = bestLast;
  while (first > start && inBands(first - 1)) --first;
  while (last + 1 < n && inBands(last + 1)) ++last;
  range.low = grid[first];
  range.high = grid[last];
  return range;
}

}  // namespace corrsum::report
