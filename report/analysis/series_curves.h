// The curves of a series computed in-process by the project's own engine:
// the very rows that corrsum writes for the same series, delay and
// dimensions with the distance scale left unwidened.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/close_pair_counter.h"
#include "engine/correlation_curve.h"
#include "engine/fast_pair_counter.h"
#include "engine/pair_histogram.h"
#include "report/analysis/curve_point.h"

namespace corrsum::report {

/// One dimension's curve: every row corrsum would write, in its order
/// (rows of bins visited twice appear twice), and the exact pair count.
struct SeriesCurve {
  int ndim = 0;
  PairCount pairs = 0;
  std::vector<CurveRow> rows;

  /// The rows as points, each repeated row kept once and the rows that are
  /// not finite left out.
  std::vector<CurvePoint> points() const;
};

/// Pairs counted so far, for a progress display on another thread: the
/// pairs of the passes done (each weighed by pairsOfPass) and the fraction
/// of the running pass that the counter reports.
struct CountProgress {
  std::atomic<std::int64_t> pairsDone{0};
  std::atomic<std::int64_t> passPairs{0};
  /// All that the analysis expects to count, as it learns what its later
  /// passes cost (a pass counted up to a scale costs less than all pairs);
  /// 0 until it knows better than the plan made before counting.
  std::atomic<std::int64_t> plannedPairs{0};
  PassProgress pass;

  /// pairsDone plus the running pass's share of passPairs.
  double pairsCounted() const;
  /// Asks the running count (and every later one, until cleared) to stop:
  /// CurveCounter::curves then returns no curves and lastEnd() says so.
  /// Safe from any thread; a signal handler may store to pass.cancel.
  void cancel() { pass.cancel.store(true); }
};

/// The pairs one pass over `count` values with delay `t` and Theiler window
/// `theiler` counts: those of the smallest dimension, which the pass walks
/// (see FastPairCounter).
std::int64_t pairsOfPass(std::int64_t count, int t, std::span<const int> dims, int theiler = 0);

/// Sums the cell counts of every participant of a shared count in place
/// (an MPI_Allreduce over the ranks, say); false when that failed.
using CellReducer = std::function<bool(std::span<std::int64_t>)>;

/// The raw cell counts of one whole pass, kept for the estimates that read
/// the distances themselves rather than the curves (the Takens-Theiler
/// maximum-likelihood estimate): `cells` holds kDistanceCells counts per
/// dimension of `dims`, dimension-major, summed over every participant of
/// a shared count, so that each holds the very same cells; `rats` the
/// scale (Rat) of each dimension's cells, 0 where its scale forms no bins.
/// The cells count every pair of distance below `exactBelow` (the r* of
/// curvesBelow; infinite for curves) and may miss some beyond it.
struct PassCells {
  std::vector<int> dims;
  std::vector<float> rats;
  std::vector<std::int64_t> cells;
  double exactBelow = 0.0;
};

/// How the last call of CurveCounter::curves ended.
enum class PassEnd { complete, cancelled, reductionFailed };

/// Missing values (gaps) in a series are NaN. A series with gaps is counted
/// as the correlation sum over its valid delay vectors, those whose m
/// values are all present: a pair with a missing value in either vector
/// forms a NaN distance, which the engine puts beyond the scale where no
/// row reads it, and each curve's pair total counts only the valid pairs
/// more than the Theiler window apart (validPairs), so C(r) is normalised
/// by them. The distance scale comes from the present values' extremes.
/// A series without gaps is counted as before, bit for bit.
///
/// For example 1, 2, NaN, 4, 5, 6 with m = 2, T = 1 has the engine's
/// vectors 1 .. 4 (the last vector is never paired), of which 1, 4 are
/// valid ((1, 2) and (4, 5)): one valid pair at W = 0, none at W = 3.
bool hasGaps(std::span<const float> values);

/// The valid delay vectors among the engine's vectors 1 .. L of dimension
/// m at delay t (L = lastPairedVector(n, m, t)): those without a NaN.
std::int64_t validVectors(std::span<const float> values, int m, int t);

/// The pairs of valid vectors (j, i), 1 <= j < i <= L, with i - j >
/// theiler; pairsOf(L, theiler) for a series without gaps. Linear in the
/// series' length.
std::int64_t validPairs(std::span<const float> values, int m, int t, int theiler);

/// Why the valid vectors of NDIM m at delay t of a series with gaps form no
/// pair more than `theiler` apart, in words ("the gaps leave no pair of
/// delay vectors of NDIM 5 free of missing values with T = 1: 3 vectors
/// avoid every gap; use a smaller NDIM or delay"); nothing when they form
/// one.
std::optional<std::string> gapRefusal(std::span<const float> values, int m, int t, int theiler);

/// The present values' least and largest (extremesOf without the NaN); 0
/// and 0 when none is present.
SeriesExtremes presentExtremes(std::span<const float> values);

/// The longest series the engine indexes (32-bit positions, one spare).
inline constexpr std::int64_t kLongestSeries = 2147483646;

/// Computes curves with one counter whose threads and tables are reused.
///
/// A count may be shared among several participants (MPI ranks, say): each
/// counts share `share` of `parts` of every pass's lags (balanced by pairs,
/// see PassShare) into raw 64-bit cell counts, and the participants' cells
/// summed element by element are exactly those of the whole pass, so that
/// curvesFromCells gives every participant the very curves a single
/// process computes. With 2 parts, 1000 values, T 1 and dims {2}, the pass
/// has 998 * 997 / 2 = 497503 pairs over lags 1 .. 997; share 0 takes lags
/// 1 .. 293 (249343 pairs, the first to reach 497503 / 2) and share 1 the
/// remaining 248160.
///
/// An engine built with a share and a reducer does this inside curves, so
/// the same analysis runs unchanged on every participant: each pass counts
/// its share, hands the cells to `reduce`, and builds the curves from the
/// sums. With parts 1 and no reducer it is the plain single-process engine.
class CurveCounter {
 public:
  /// threads 0: one per available core. share and parts as at PassShare
  /// (an invalid pair makes every count fail as cancelled); `reduce`, when
  /// given, is called once per pass on every participant, also when the
  /// count was cancelled (its collective must stay matched), and its
  /// failure ends the pass with PassEnd::reductionFailed.
  explicit CurveCounter(int threads = 0, int share = 0, int parts = 1, CellReducer reduce = {});
  ~CurveCounter();
  CurveCounter(const CurveCounter&) = delete;
  CurveCounter& operator=(const CurveCounter&) = delete;

  /// Why a series of `count` values cannot be counted, or nothing: the
  /// engine indexes values with 32 bits.
  static std::optional<std::string> refusal(std::size_t count);

  /// The curves of `values` for every dimension of `dims` (each at least
  /// 1), delay `t` (at least 1), range flag 0, in the order of `dims`; all
  /// counted in one pass. `progress`, when given, follows the pass and then
  /// gains its pairs.
  /// Needs refusal(values.size()) to be nothing.
  /// Every pair of vectors whose indices differ by `theiler` (>= 0) or less
  /// is left out, and each curve's pairs are the remaining ones
  /// (pairsOf(L, theiler)); the overload without it takes 0, every pair.
  /// Returns no curves when the count was cancelled through `progress` or
  /// the reduction failed; lastEnd() tells which.
  std::vector<SeriesCurve> curves(std::span<const float> values, int t, std::span<const int> dims,
                                  CountProgress* progress = nullptr);
  std::vector<SeriesCurve> curves(std::span<const float> values, int t, std::span<const int> dims, int theiler,
                                  CountProgress* progress = nullptr);

  /// The curves of curves(values, t, dims, theiler) up to the scale
  /// `maxScale` (a distance in the series' own units, r*): each curve holds
  /// the rows of the whole curve whose count takes only pairs closer than
  /// r*, which are the first rows of the whole curve, bit for bit, and
  /// its exact pair count; the rows beyond are left out. Rows at ln r
  /// below ln r* - 0.01 are always among them. The pairs closer than r* are
  /// found by a grid over the first delay coordinates (ClosePairCounter)
  /// where its cost model says that pays, else all pairs are counted and
  /// the rows cut at r*: the curves are the same either way. With 20000
  /// Henon values and r* = 0.3 the grid checks about a tenth of the pairs.
  /// `progress` follows the count as at curves, its pairs weighed by what
  /// the count costs (see lastPassCost). A maxScale that is not a positive
  /// finite number gives the whole curves.
  ///
  /// A finite `scaleTop` ends each dimension's bins at that distance
  /// instead of at the series' extent, where it lies within it (scaleUpTo):
  /// the rows are then those of that finer histogram, up to r*. For a count
  /// that only reads distances below a few tenths of the extent, the
  /// one-million bins' coarse first rows then lie far below the scales it
  /// reads: 10^6 Henon values up to r* = 0.1 get rows from ln r = -9.2 on,
  /// rather than from -5.3 with only about ten rows below -3.5. Passes meant
  /// to be compared take the same scaleTop; the analysis under
  /// `--max-scale R` counts every pass with scaleTop R.
  std::vector<SeriesCurve> curvesBelow(std::span<const float> values, int t, std::span<const int> dims, int theiler,
                                       double maxScale, CountProgress* progress = nullptr,
                                       double scaleTop = std::numeric_limits<double>::infinity());

  /// What curvesBelow(values, t, dims, theiler, maxScale) would cost, in
  /// pairs of the all-pairs count (as at lastPassCost), from the grid's
  /// cost model alone, without counting: O(n). For the time a run will
  /// take before it counts.
  static std::int64_t passCost(std::span<const float> values, int t, std::span<const int> dims, int theiler,
                               double maxScale);

  /// What the last curves or curvesBelow call cost, in pairs of the
  /// all-pairs count: its pairs, or for a grid count its candidates
  /// weighed as the cost model weighs them.
  std::int64_t lastPassCost() const { return lastPassCost_; }

  /// How the last curves call ended.
  PassEnd lastEnd() const { return lastEnd_; }

  /// Hands over the cells of the last curves or curvesBelow call when it
  /// completed (see PassCells), once: a second call, or one after a
  /// cancelled pass, gives nothing. An analysis takes them right after its
  /// data pass; the counter keeps only the last pass's, a few tens of
  /// kilobytes per dimension.
  std::optional<PassCells> takeLastCells();

  /// The counting kernel and how it was chosen.
  const KernelChoice& kernelChoice() const { return counter_->kernelChoice(); }

  /// The raw cell counts (cellCountsSize(dims.size()) entries, dimension-
  /// major in the order of `dims`) of share `share` of `parts` of the pass
  /// that curves(values, t, dims, theiler) counts; nothing when cancelled
  /// or `share` is not one of `parts`. Ignores the engine's own share and
  /// reducer.
  std::optional<std::vector<std::int64_t>> cellCounts(std::span<const float> values, int t, std::span<const int> dims,
                                                      int theiler, int share, int parts,
                                                      CountProgress* progress = nullptr);

  /// The curves from the cell counts of a whole pass (the element-wise sum
  /// of every share's cellCounts): byte for byte those curves(values, t,
  /// dims, theiler) returns. Needs cellCountsSize(dims.size()) cells.
  static std::vector<SeriesCurve> curvesFromCells(std::span<const float> values, int t, std::span<const int> dims,
                                                  int theiler, std::span<const std::int64_t> cells);

 private:
  // The curves of one pass up to maxScale (+infinity: every scale), with
  // its cells kept for takeLastCells.
  std::vector<SeriesCurve> curvesUpTo(std::span<const float> values, int t, std::span<const int> dims, int theiler,
                                      double maxScale, double scaleTop, CountProgress* progress);
  // The counts of one pass into `cells`, by the grid when `r2` is finite
  // and it pays, else by the fast counter; its share and reduction as at
  // curves. Sets lastEnd_ and lastPassCost_.
  bool countPass(std::span<const float> values, int t, std::span<const CountingJob> jobs, int theiler, double r2,
                 std::span<std::int64_t> cells, CountProgress* progress);
  // Keeps the cells of a complete pass for takeLastCells.
  void keepCells(std::span<const CountingJob> jobs, std::span<const int> dims, std::vector<std::int64_t> cells,
                 double exactBelow);

  std::unique_ptr<FastPairCounter> counter_;
  std::unique_ptr<ClosePairCounter> closeCounter_;
  std::int64_t lastPassCost_ = 0;
  PassShare share_;
  CellReducer reduce_;
  PassEnd lastEnd_ = PassEnd::complete;
  std::optional<PassCells> lastCells_;
};

}  // namespace corrsum::report
