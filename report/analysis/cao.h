// Cao's method (Cao 1997, Physica D 110, 43) for the smallest embedding
// dimension of a series, and its test of determinism: how the distance of
// each delay vector to its nearest neighbour grows when one more
// coordinate is added (E1), and how well the neighbour's next value
// predicts the point's own (E2).
//
// For delay T and dimension d the delay vectors are y_i(d) = (x(i),
// x(i + T), .., x(i + (d - 1) T)) for i = 0 .. N - 1 - dT (so that the
// coordinate x(i + dT) of y_i(d + 1) exists). n(i, d) is the nearest
// neighbour of y_i(d) in the maximum norm among these vectors with |i - n|
// above the Theiler window W and a nonzero distance (a duplicate, at
// distance 0, would make a(i, d) divide by zero; Cao takes the nearest
// neighbour at a nonzero distance, and so does this); among equally near
// ones the lowest index, so that the result never depends on the search
// order. With it
//
//   a(i, d) = ||y_i(d + 1) - y_n(d + 1)|| / ||y_i(d) - y_n(d)||,
//   E(d) = mean over i of a(i, d),       E1(d) = E(d + 1) / E(d),
//   E*(d) = mean |x(i + dT) - x(n + dT)|, E2(d) = E*(d + 1) / E*(d).
//
// A point without such a neighbour is left out of both means (counted in
// CaoResult::skipped). Neighbours are found exactly by a k-d tree.
//
// Worked example: 20000 values of the Henon map's x, T = 1, W = 1. In d =
// 1 the nearest neighbour in x alone is extremely close (20000 values on an
// interval) yet often far in x(i + 1), where the map folds: E(1) = 2.0e4,
// while E(2) = 1.74, so E1(1) = 0.0001. From d = 2 on the vectors are the
// states: E1 = 0.94, 0.98, 0.98, saturated, so m = 2. E*(1) = 0.165 but
// E*(2) = 0.0009 (in the plane a close neighbour's next value is close):
// E2(1) = 0.005, far from 1, deterministic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corrsum::report {

/// E1 has stopped changing at d when E1(d) >= kCaoSaturation and
/// |E1(d + 1) - E1(d)| < kCaoSteadiness; the suggested dimension is the
/// first such d (Cao's d0 + 1: E1 stops changing for d above d0). 0.9 lets
/// a finite attractor's E1 stay somewhat below 1; 0.05 is well above the
/// fluctuation of E1 from d to d of a saturated curve on 10^4 points (about
/// 0.01) and well below a step of a curve that still rises.
inline constexpr double kCaoSaturation = 0.9;
inline constexpr double kCaoSteadiness = 0.05;
/// The data are consistent with a stochastic series when |E2(d) - 1| <
/// kCaoStochasticBand for every d: independent values give E2 = 1 but for
/// the scatter of a mean of N terms, deterministic data have some d (the
/// smallest, mostly) with E2 far from 1 (Henon 0.2, Lorenz x 0.6).
inline constexpr double kCaoStochasticBand = 0.1;
/// At least this many delay vectors in the largest dimension.
inline constexpr int kCaoFewestVectors = 10;

/// The most reference vectors E(d) and E*(d) are averaged over: a longer
/// record's references are every k-th vector (k the smallest whole number
/// that keeps them within this), each still searched against every
/// vector. Up to 20000 vectors every one is a reference.
inline constexpr std::int64_t kCaoReferenceVectors = 20000;

struct CaoOptions {
  int delay = 1;
  /// E1 and E2 are formed for d = 1 .. maxDimension (E and E* up to
  /// maxDimension + 1).
  int maxDimension = 10;
  /// Pairs of vectors whose indices differ by this or less are no
  /// neighbours; nothing: defaultTheilerWindow of the series.
  std::optional<int> theiler;
  /// Threads of the neighbour search; 0: one per available core. The
  /// result does not depend on it.
  int threads = 0;
};

struct CaoResult {
  /// Why nothing was computed, in words; nothing when the rest is set.
  std::optional<std::string> refusal;
  int delay = 1;
  int theiler = 0;
  /// E(d) and E*(d) for d = 1 .. maxDimension + 1 (index d - 1).
  std::vector<double> e, eStar;
  /// E1(d) and E2(d) for d = 1 .. maxDimension (index d - 1); nothing where
  /// the denominator is 0 (E* is 0 when every neighbour's next value equals
  /// the point's own: a perfectly predicted series).
  std::vector<std::optional<double>> e1, e2;
  /// Points per d (index d - 1) that had no neighbour at a nonzero distance
  /// outside the window and were left out.
  std::vector<std::int64_t> skipped;
  /// The suggested minimal embedding dimension (see kCaoSaturation); set only
  /// when E1 saturates and E2 shows determinism.
  std::optional<int> dimension;
  /// Every E2(d) within kCaoStochasticBand of 1.
  bool stochastic = false;
  /// The finding in words.
  std::string verdict;
};

/// The nearest neighbour of vector `i` among the delay vectors (dimension
/// `dim`, delay `delay`, indices 0 .. count - 1) of `values`, as defined
/// above, found by trying every one: the reference the k-d tree is tested
/// against. Returns the index, or -1 when there is none.
std::int64_t nearestNeighbourByScan(std::span<const float> values, int dim, int delay, std::int64_t count,
                                    std::int64_t i, int theiler);

/// Cao's E, E*, E1, E2 of `values` (finite) and the verdict. Refused (see
/// CaoResult::refusal) when the delay or maxDimension is below 1, the
/// window below 0, fewer than kCaoFewestVectors vectors of maxDimension + 1
/// remain, or some d leaves no point with a neighbour.
CaoResult caoEmbedding(std::span<const float> values, const CaoOptions& options = {});

}  // namespace corrsum::report
