/*
 * Counts delay-vector pairs in two ways: closed forms for how many pairs among vectors 1 to L lie
 * outside a Theiler window, and the reference loop that bins every such pair's squared distance
 * and returns the closed-form count.
 */
#include "engine/pair_counter.h"

#include <algorithm>

namespace corrsum {

std::int64_t lastPairedVector(std::int32_t n, std::int32_t m, std::int32_t t) {
  // Widening before the product keeps (m - 1) T from overflowing 32 bits; n = 10, m = 2, t = 3
  // gives 7 vectors, so L = 6.
  const std::int64_t vectors = static_cast<std::int64_t>(n) - (static_cast<std::int64_t>(m) - 1) * t;
  return vectors > 1 ? vectors - 1 : 0;
}

PairCount pairsOf(std::int64_t lastVector) { return lastVector >= 1 ? lastVector * (lastVector - 1) / 2 : 0; }

PairCount pairsOf(std::int64_t lastVector, std::int64_t theiler) {
  // A negative window counts as no window.
  const std::int64_t w = theiler > 0 ? theiler : 0;
  // This also returns 0 for L of 0 or 1, so a and b below are at least 1 and 2.
  if (w >= lastVector - 1) return 0;
  // One of L - 1 - W and L - W is even: halve that one first, so the
  // product stays within 64 bits wherever the result does.
  const std::int64_t a = lastVector - 1 - w;
  const std::int64_t b = lastVector - w;
  return a % 2 == 0 ? a / 2 * b : b / 2 * a;
}

PairCount pairsOfCurve(std::int64_t n, std::int32_t m, std::int32_t t, std::int64_t theiler) {
  const std::int64_t vectors = n - (static_cast<std::int64_t>(m) - 1) * t;
  return pairsOf(vectors > 1 ? vectors - 1 : 0, theiler);
}

PairCount countPairsReference(const Series& series, std::int32_t m, std::int32_t t, const DistanceScale& scale,
                              PairHistogram& histogram, std::int64_t theiler) {
  const std::int64_t last = lastPairedVector(series.count, m, t);
  const float rat = scale.rat;
  for (std::int64_t j = 1; j < last; ++j) {
    for (std::int64_t i = j + 1 + std::max<std::int64_t>(theiler, 0); i <= last; ++i) {
      double sum = 0.0;
      for (std::int64_t k = 0; k < m; ++k) {
        const double difference = static_cast<double>(series.at(i + k * t)) - static_cast<double>(series.at(j + k * t));
        sum = difference * difference + sum;
      }
      ++histogram.bins[static_cast<std::size_t>(binOf(sum, rat))];
    }
  }
  // The count comes from the closed form rather than from the loop, and equals the number of
  // increments the loop made.
  return pairsOf(last, theiler);
}

}  // namespace corrsum
