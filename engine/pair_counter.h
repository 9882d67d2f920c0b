// The reference pair counter: every pair of delay vectors, counted plainly.
#pragma once

#include <cstdint>

#include "engine/distance_scale.h"
#include "engine/pair_histogram.h"
#include "engine/series.h"

namespace corrsum {

/// The last delay vector that takes part in a pair: L = n - (m - 1) T - 1,
/// in 64 bits, and 0 when that is not positive. Vector j is
/// (x(j), x(j + T), ..., x(j + (m - 1) T)); the vector n - (m - 1) T itself
/// never takes part. n = 10, m = 2, T = 3 gives L = 6.
std::int64_t lastPairedVector(std::int32_t n, std::int32_t m, std::int32_t t);

/// Pairs among vectors 1 to L: L (L - 1) / 2, or 0.
PairCount pairsOf(std::int64_t lastVector);

/// Pairs among vectors 1 to L whose indices differ by more than the
/// Theiler window W >= 0: the sum over lags h = W + 1 .. L - 1 of L - h,
/// that is (L - 1 - W)(L - W) / 2 for W < L - 1 and 0 otherwise. W = 0
/// gives pairsOf(L). L = 6, W = 2 gives lags 3, 4, 5 with 3 + 2 + 1 = 6
/// pairs.
PairCount pairsOf(std::int64_t lastVector, std::int64_t theiler);

/// The pairs of one curve: those among the delay vectors of NDIM `m` and
/// delay `t` of `n` values whose indices differ by more than `theiler`,
/// pairsOf(L, theiler) with L as at lastPairedVector but for n beyond 32
/// bits, as far as the count fits in 64 bits (n up to about 4.29e9, twice
/// the longest series the engine counts). n = 10, m = 2, t = 3 gives L = 6
/// and 15 pairs; with theiler 2, 6.
PairCount pairsOfCurve(std::int64_t n, std::int32_t m, std::int32_t t, std::int64_t theiler = 0);

/// Counts every pair (j, i), 1 <= j < i <= L, with i - j > `theiler`, into
/// `histogram` (which the caller has cleared) and returns the number of
/// those pairs, pairsOf(L, theiler): pairs closer in time than the window
/// are left out, not counted and subtracted. A pair's squared
/// distance is the sum over k = 0 .. m-1, in increasing k and from 0.0, of
/// (x(i + kT) - x(j + kT))^2, each difference, square and sum rounded once
/// to double; its bin is binOf(sum, Rat). The straightforward loop that
/// every faster counter is checked against. Needs a scale that forms bins
/// whenever there are pairs. No I/O.
PairCount countPairsReference(const Series& series, std::int32_t m, std::int32_t t, const DistanceScale& scale,
                              PairHistogram& histogram, std::int64_t theiler = 0);

}  // namespace corrsum
