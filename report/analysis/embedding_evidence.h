// What a series analysis finds beside the Grassberger-Procaccia slopes:
// how the delay was chosen, Cao's E1 and E2 over the run's dimensions, the
// Takens-Theiler maximum-likelihood estimate over the common range, and
// where D stands against the Eckmann-Ruelle limit. The verdict weighs them
// as follows (see conclude):
//  - E2 is supporting evidence only, named in the verdict's sentence, never
//    deciding the conclusion: a short series of a flow has E2 near 1 too;
//  - the maximum-likelihood estimate reads the same pairs as the slope over
//    the same range with a different estimator; where the two disagree
//    beyond their uncertainties the range is no scaling region worth a D,
//    and the series cannot be called low-dimensional;
//  - a D near (within kEckmannRuelleMargin of) or above 2 log10 N is what N
//    points show whatever the true dimension: undetermined, with the
//    points that would put it clear of the limit.
//
// Worked example: 20000 Henon values, T = 1, NDIM 1..10, W = 1, 19
// surrogates: E2(1) = 0.01, far from 1 (deterministic), and Cao suggests
// m = 2; the slopes give D = 1.219 +- 0.049 over NDIM 7 to 10 and the
// maximum-likelihood estimates average 1.191 in [1.123, 1.259]: they
// agree; 2 log10 N = 8.60 lies far above D. The surrogate test's
// low-dimensional conclusion stands, and the sentence ends "; Cao's E2
// departs from 1 (0.01 at m = 1): determinism."
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/analysis/cao.h"
#include "report/analysis/common_range.h"
#include "report/analysis/convergence.h"
#include "report/analysis/delay_choice.h"
#include "report/analysis/eckmann_ruelle.h"
#include "report/analysis/takens_estimate.h"

namespace corrsum::report {

struct PassCells;

/// The Takens-Theiler estimate of one compared dimension, read over the
/// common range: r_max = exp(high), r_min = the larger of exp(low) and
/// kTakensFineCells / sqrt(Rat), where the engine's cells are fine enough
/// to bound each distance to within 0.5 % (see takensFromCells).
struct TakensAtDimension {
  int ndim = 0;
  TakensEstimate estimate;
};
inline constexpr double kTakensFineCells = 10.0;

/// How the slope estimate D_GP +- u and the maximum-likelihood estimates
/// compare: over the compared dimensions with an estimate, the mean of
/// their D and of the ends of their intervals, each interval widened to
/// the cell bounds ([min(low, boundLow), max(high, boundHigh)]): the
/// estimates of one series share their errors, so the ends are averaged
/// rather than narrowed. They disagree when [D_GP - u, D_GP + u] and that
/// interval do not overlap.
struct TakensComparison {
  double dimension = 0.0;
  double low = 0.0, high = 0.0;
  int dimensions = 0;
  bool disagrees = false;
};

struct EmbeddingEvidence {
  /// How --delay auto chose the delay; nothing when it was given.
  std::optional<DelayChoice> delayChoice;
  /// Cao's method for NDIM 1 .. the run's largest, the run's delay and
  /// Theiler window; nothing when not computed.
  std::optional<CaoResult> cao;
  /// One per compared dimension (increasing NDIM) when there is a common
  /// range and the data pass's cells are at hand.
  std::vector<TakensAtDimension> takens;
  /// Set when there is a converged D and a Takens estimate to compare.
  std::optional<TakensComparison> takensComparison;
  /// Where the converged D (or, without one, the mean of the compared
  /// estimates) stands against 2 log10 N; nothing without such a D.
  std::optional<EckmannRuelleCheck> eckmannRuelle;
};

/// Cao's method over NDIM 1 .. maxDimension at the run's delay and window,
/// on `threads` threads (the result does not depend on them).
CaoResult caoOfRun(std::span<const float> values, int delay, int maxDimension, int theiler, int threads);

/// The Takens-Theiler estimates of the dimensions `compared` from the data
/// pass's cells over the common range [lnLow, lnHigh] of a series of
/// `length` values at delay `delay`; a dimension missing from the cells,
/// without bins, or whose range reaches beyond the cells' exact scale gets
/// a refusal in its estimate. `gapped`, the series when it has gaps, makes
/// the vectors behind the pairs its valid ones (validVectors).
std::vector<TakensAtDimension> takensOverRange(const PassCells& cells, std::span<const int> compared,
                                               double lnLow, double lnHigh, long long length, int delay,
                                               std::span<const float> gapped = {});

/// The comparison (see TakensComparison) of the converged D with `takens`;
/// nothing when there is no converged D or no estimate without refusal.
std::optional<TakensComparison> compareTakens(const ConvergenceVerdict& convergence,
                                              std::span<const TakensAtDimension> takens);

/// The Eckmann-Ruelle check of the converged D (or, for kind eckmannRuelle,
/// the D that failed it) for `length` values; nothing without such a D.
std::optional<EckmannRuelleCheck> eckmannRuelleOf(const ConvergenceVerdict& convergence, long long length);

/// All of it for one analysis: `delayChoice` as given, Cao over 1 ..
/// dims.back(), Takens over the common range from `cells` (when given),
/// the comparison and the Eckmann-Ruelle check. A series with gaps (NaN)
/// gets Cao refused, Takens over its valid vectors and the limit of its
/// present values.
EmbeddingEvidence gatherEvidence(std::span<const float> values, int delay, std::span<const int> dims, int theiler,
                                 int threads, const std::optional<DelayChoice>& delayChoice, const PassCells* cells,
                                 const CommonRange& range, const ConvergenceVerdict& convergence);

/// "given", "mutual_information" or "autocorrelation": the JSON's rule.
std::string delayRuleKey(const std::optional<DelayChoice>& choice);

}  // namespace corrsum::report
