/*
 * Builds a space-time separation plot: for each of a set of time separations dt, it measures
 * Euclidean distances between delay vectors dt steps apart and records chosen percentiles of them.
 * The separations run from 1 to a reach set by the vector count; each separation samples its pairs
 * at a stride, and each percentile list in `distances` holds one entry per separation, in the
 * order of `separations`.
 */
#include "report/analysis/space_time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corrsum::report {

// A quarter of the vectors, kept within 1 .. 2000: 1000 vectors reach 250, 3 reach 1.
int spaceTimeReach(long long vectors) {
  return static_cast<int>(std::clamp<long long>(vectors / 4, 1, 2000));
}

Outcome<SpaceTimeSeparation> spaceTimeSeparation(std::span<const float> values, int m, int t) {
  if (m < 1 || t < 1) return Failed{"the dimension and the delay must be at least 1"};
  // The vectors that fit start at 0 .. values.size() - span - 1, so `vectors` counts them.
  const long long span = static_cast<long long>(m - 1) * t;
  const long long vectors = static_cast<long long>(values.size()) - span;
  if (vectors < 4) {
    return Failed{std::to_string(values.size()) + " values are too few for the space-time separation plot with NDIM " +
                  std::to_string(m) + " and T = " + std::to_string(t)};
  }
  const int reach = spaceTimeReach(vectors);
  SpaceTimeSeparation result;
  if (reach <= kSpaceTimeSeparations) {
    for (int dt = 1; dt <= reach; ++dt) result.separations.push_back(dt);
  } else {
    for (int k = 0; k < kSpaceTimeSeparations; ++k) {
      // Spreads the separations evenly from 1 (k = 0) to reach (the last k); rounding down can
      // repeat a value, and repeats are skipped.
      const int dt = 1 + static_cast<int>(static_cast<long long>(k) * (reach - 1) / (kSpaceTimeSeparations - 1));
      if (result.separations.empty() || result.separations.back() != dt) result.separations.push_back(dt);
    }
  }
  result.distances.assign(kSpaceTimePercents.size(), {});
  std::vector<double> d;
  for (int dt : result.separations) {
    const long long pairs = vectors - dt;
    // The stride rounds up, so at most kSpaceTimePairsPerSeparation pairs are measured for each
    // separation.
    const long long stride = std::max<long long>(1, (pairs + kSpaceTimePairsPerSeparation - 1) /
                                                        kSpaceTimePairsPerSeparation);
    d.clear();
    for (long long i = 0; i < pairs; i += stride) {
      double sum = 0.0;
      for (int k = 0; k < m; ++k) {
        const std::size_t a = static_cast<std::size_t>(i + static_cast<long long>(k) * t);
        const double diff = static_cast<double>(values[a + static_cast<std::size_t>(dt)]) -
                            static_cast<double>(values[a]);
        sum += diff * diff;
      }
      d.push_back(std::sqrt(sum));
    }
    for (std::size_t c = 0; c < kSpaceTimePercents.size(); ++c) {
      // The k-th smallest with k = ceil(p n / 100) (from 1): at least p %
      // of the pairs lie at it or closer.
      const double want = std::ceil(kSpaceTimePercents[c] * static_cast<double>(d.size()) / 100.0);
      const std::size_t k = static_cast<std::size_t>(std::clamp(want, 1.0, static_cast<double>(d.size()))) - 1;
      // nth_element only reorders d, so the next percentile still selects from the same distances.
      std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(k), d.end());
      result.distances[c].push_back(d[k]);
    }
  }
  return result;
}

}  // namespace corrsum::report
