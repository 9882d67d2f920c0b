// The maximum-likelihood estimate of the correlation dimension (Takens
// 1985; Theiler 1988, Phys. Lett. A 133, 195; Ellner 1988): the distances
// below r_max of a set with C(r) ~ r^D have ln(r_max / d) exponentially
// distributed with mean 1 / D, so
//
//   D_ML = -K / sum over the K pairs with d < r_max of ln(d / r_max).
//
// With a lower cut-off r_min as well (needed when the smallest distances
// are unresolved, as in the engine's distance cells), the distances in
// [r_min, r_max) have density D r^(D-1) / (r_max^D - r_min^D); with
// L = ln(r_max / r_min) and the mean m = mean ln(r_max / d), the
// likelihood is largest where
//
//   1 / D - L / (exp(D L) - 1) = m,
//
// which has one root for 0 < m < L / 2 (the left side falls from L / 2
// towards 0) and gives Takens' formula for r_min = 0 (L infinite). At m >=
// L / 2 the distances are no closer to r_min than a uniform spread in ln d
// would be and D is 0.
//
// The interval: the Fisher information of one distance is 1 / D^2 -
// L^2 exp(D L) / (exp(D L) - 1)^2 (1 / D^2 without r_min), and D_ML +- 1.96 /
// sqrt(n_eff I(D)) is the 95 % interval for n_eff independent distances:
// D (1 +- 1.96 / sqrt(n_eff)) without r_min. The pairs are not
// independent: each vector takes part in many of them, and once the
// vectors have several neighbours below r_max the variance falls as one
// over the number of vectors, not of pairs (Theiler 1990: the correlation
// sum's variance has a term in 1 / N beside the one in 1 / N^2). The
// effective count is therefore n_eff = min(K, number of vectors): the
// pairs themselves while neighbours are rare, the vectors once every vector
// has one. It errs towards a wider interval for uniform noise, whose
// pairs are nearly independent, and is about right for fractal sets.
//
// Worked example: pairs at distances 0.5, 0.25 and 0.125 below r_max = 1
// (r_min 0) give sum ln(d / r_max) = -6 ln 2 = -4.159, D = 3 / 4.159 =
// 0.721; from 10 vectors, n_eff = 3 and the interval is 0.721 (1 +- 1.96 /
// sqrt(3)) = [-0.095, 1.537], reported as [0, 1.537].
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace corrsum::report {

struct TakensEstimate {
  /// Why there is no estimate, in words; nothing when the rest is set.
  std::optional<std::string> refusal;
  double dimension = 0.0;
  /// The 95 % interval (see the header), its lower end at least 0.
  double low = 0.0, high = 0.0;
  /// The pairs with r_min <= d < r_max, and the effective count behind the
  /// interval.
  double pairs = 0.0;
  double effectivePairs = 0.0;
  /// The cut-offs used (from cells: the cell edges they were moved to).
  double rMin = 0.0, rMax = 0.0;
  /// From cells only: D with every pair at the lower and at the upper edge
  /// of its cell, between which the per-pair estimate lies; equal to
  /// `dimension` for the per-pair estimate.
  double boundLow = 0.0, boundHigh = 0.0;
};

/// The estimate from the pair count `pairs` (> 0) in [rMin, rMax), the
/// mean `meanLog` of ln(rMax / d) over them, `vectors` (the reference
/// vectors behind the pairs) and rMin (0 for none): the root above, the
/// interval with n_eff = min(pairs, vectors). Refused without pairs.
TakensEstimate takensFromMoments(double pairs, double meanLog, double vectors, double rMin, double rMax);

/// The per-pair estimate for the delay vectors of `values` (dimension
/// `dim`, delay `delay`, pairs more than `theiler` apart in index) with the
/// Euclidean distance, as the engine measures it: every pair with rMin <=
/// d < rMax. Needs 0 <= rMin < rMax. Quadratic in N: for tests and short
/// series.
TakensEstimate takensFromPairs(std::span<const float> values, int dim, int delay, int theiler, double rMin,
                               double rMax);

/// The edges [low, high) of the scaled squared distance x = d^2 Rat that
/// engine cell `cell` (0 .. kBeyondScaleCell - 1) covers: [c, c + 1) below
/// the first decade, then `stride` wide. Cell 1923 gives [12300, 12400).
struct CellEdges {
  double low = 0.0, high = 0.0;
};
CellEdges cellEdges(std::int32_t cell);

/// The estimate from one dimension's engine cell counts (kDistanceCells
/// entries, as CurveCounter::cellCounts gives them) for a scale of `rat`
/// and `vectors` reference vectors: rMax is moved down to the nearest cell
/// edge (every pair of the cells below it is closer) and rMin up to one,
/// never into cell 0, which holds distances down to 0 (duplicates among
/// them) and has no lower edge to bound ln d by. A cell's pairs are put at
/// the middle of its edges in ln d for `dimension`; boundLow and boundHigh
/// put them all at the lower, then the upper edge: the per-pair estimate of
/// the same pairs lies between them. The cells below x = 100 are one unit
/// of x wide, up to all of their x, so bounds there are loose (Henon, 2000
/// values, NDIM 2, r_max = 0.02: 0.98 .. 1.41 around the per-pair 1.20);
/// from x = 100 on a cell spans at most 1 % of x, 0.5 % of d, and they close
/// in (r_max = 0.1: 1.201 .. 1.229 around 1.215): an rMin of 10 /
/// sqrt(rat) or more keeps to those cells. `vectors` is the number of
/// vectors the engine pairs, L = n - (m - 1) T - 1 (its last vector takes
/// part in no pair). Refused when no cell lies between the cut-offs or none
/// of its cells holds a pair.
TakensEstimate takensFromCells(std::span<const std::int64_t> cells, float rat, double vectors, double rMin,
                               double rMax);

}  // namespace corrsum::report
