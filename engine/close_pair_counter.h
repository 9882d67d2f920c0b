// The close pair counter: the cells of a pass up to a known squared
// distance, exactly as the fast counter fills them, from the pairs a grid of
// boxes over the first delay coordinates finds (box-assisted search), not
// from every pair.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/distance_scale.h"
#include "engine/fast_pair_counter.h"
#include "engine/series.h"

namespace corrsum {

/// The first cell of a job with `scale` whose count a close count with
/// bound `r2` may leave incomplete: every cell below it holds only pairs
/// whose squared distance s (the engine's double sum, see
/// FastPairCounter) lies below r2. It is cellOfScaled(r2 * double(rat)),
/// since the product's rounding and cellOfScaled are both monotone, so a
/// pair with s >= r2 never lands below that cell. 0 when r2 is not above
/// 0 (or a NaN): no cell is known; kDistanceCells when the scale forms no
/// bins (the counters leave all of such a job's cells zero). With Rat
/// 500000 (values 0 .. 1, NDIM 2) and r2 = 0.01 the scaled bound is 5000,
/// which is cell 1400: cells 0 .. 1399 (bins up to 5000) are exact.
std::int32_t exactCellsBelow(const DistanceScale& scale, double r2);

/// How a close count ended. `invalid`: the cells have the wrong size, a
/// job's m or the delay is below 1, r2 is a NaN, or `share` is not a share
/// of its parts; `outOfMemory`: the grid or the tables could not be
/// allocated. The cells are zero unless the count is complete.
enum class CloseCountEnd { complete, cancelled, invalid, outOfMemory };

/// What a close count will check, against the all-pairs pass, for a caller
/// that chooses between the two (see closePairCost).
struct ClosePairCost {
  /// Pairs the grids check at their first coordinates: the pairs of each
  /// box with itself and its neighbours, Theiler window included (those
  /// are dropped only after the look-up), over every grid. Exact, not
  /// sampled.
  std::int64_t candidates = 0;
  /// Pairs the all-pairs pass walks: pairsOf(L, W) of its smallest
  /// dimension.
  std::int64_t pairs = 0;
  /// candidates / pairs (0 without pairs). Above 1 when the m = 1 jobs
  /// have a grid of their own and r* spans the range.
  double share = 0.0;
  /// The all-pairs pass's work per pair of its smallest dimension, in the
  /// units of kCandidateWork: each level adds its components beyond the
  /// level before, and 2 for its binning (the fast counter's chunk
  /// planner weighs lags alike). Jobs m = 1 .. 10 give 10 + 20 = 30; m = 2
  /// alone 4.
  double allPairsWork = 0.0;
  /// Whether the grid is expected to be faster:
  /// candidates * kCandidateWork < pairs * allPairsWork.
  bool gridPays = false;
};

/// The cost model. The all-pairs kernel spends the same on each pair of a
/// level whatever its distance: a vector add per component and a binning.
/// The close count spends, per candidate, the look-up of one or two
/// coordinates and a compare in vectors, and for the vectors of candidates
/// with a pair closer than r* the rest of the sum and a binning at each
/// level up to the first where none is left. Together that costs about
/// this many of the all-pairs units per candidate, measured with
/// bench/close_pair_counter_bench.cc against BM_AllPairsCells, NDIM 1 .. 10,
/// 20000 values, AVX-512: 14 and 16 on the Henon map at shares 0.03 and
/// 0.18 (where the grid took 1/80 and 1/10 of the all-pairs time), 22 at
/// share 1, 20 to 29 on white noise at shares 1.6 to 2 (most candidates
/// close). The largest figure is taken, so the grid is chosen only where it
/// clearly pays: for NDIM 1 .. 10 below a share of about 1, for NDIM 2
/// alone below about 0.13.
inline constexpr double kCandidateWork = 30.0;

/// The cost of close-counting `jobs` (as at ClosePairCounter::countCells)
/// with bound `r2`: builds the grids' box counts only, O(n) and well under
/// a hundredth of a count. Invalid arguments give a zero cost that does
/// not pay. Throws std::bad_alloc when the box counts do not fit.
ClosePairCost closePairCost(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                            std::int64_t theiler, double r2);

/// Counts, like FastPairCounter::countCells, the pairs of delay vectors of
/// every job into cellCountsSize(jobs.size()) cells (job j's cell c at
/// j * kDistanceCells + c, overwritten), but only the pairs whose squared
/// distance lies below `r2`, a bound in the series' own units (r* squared,
/// never scaled by a job's Rat). For every job, each cell below
/// exactCellsBelow(job.scale, r2) holds exactly, bit for bit, what
/// FastPairCounter::countCells gives; the cell exactCellsBelow itself holds
/// only its pairs below r2 (a partial count); every cell above it is zero.
/// When r2 exceeds the squared distance of every pair (r2 above m (max -
/// min)^2 for the largest m, say), every cell equals the all-pairs count.
///
/// The method (Theiler 1987; Grassberger 1990; Schreiber 1995): the
/// vectors of the smallest dimension m0 are sorted into boxes of side just
/// above r* = sqrt(r2) over their first coordinate (m0 = 1), first two
/// (m0 = 2) or first three (m0 >= 3). A pair closer than r2 differs by
/// less than r* in every coordinate, so it lies in one box or two
/// neighbouring ones: each vector is compared with the rest of its box and
/// with the neighbouring boxes after it (13 of the 26 in three
/// coordinates, so each pair once). The comparisons run in the counting
/// kernels (KernelEntry::closeRun), a vector of candidates at a time: a
/// candidate's sum is formed exactly as the all-pairs kernels form it: for
/// each k from 0 in increasing order, d = double(x) - double(x') and the
/// sum s = d * d, then s = d * d + s, binned at each job's m by
/// cellOfScaled(s * double(rat)). Each component only increases s, so a
/// pair at or beyond r2 at one m is beyond it at every larger m and is
/// dropped there. Jobs with m = 1 get their own one-coordinate grid when
/// larger dimensions are counted too, so those use two or three
/// coordinates. The box side is r* (1 + 2^-20), widened further to keep at
/// most about 4 boxes per vector and 2^22 along an axis; the box of a
/// coordinate is floor((x - min) / side), whose rounding (below 2^-29 of a
/// box) is far smaller than that margin, so a pair below r2 is never
/// missed. Vectors with a non-finite grid coordinate are left out: their
/// sums are never below r2.
///
/// Worked example: n = 1000 values of the Henon map x' = 1 - 1.4 x^2 + y,
/// y' = 0.3 x (after 1000 steps from (0.1, 0)), range -1.2846 .. 1.2720,
/// T = 1, jobs m = 2 and m = 10 with their scales (prepareScale(extremes,
/// m, 0): Rat 76495.3 and 15299.1), W = 0 and r2 = 0.01. One grid over
/// x(j), x(j + 1) with boxes of side just over 0.1; its 998 vectors make
/// 26238 candidates of the pass's 497503 pairs (share 0.053), of which
/// 14519 are closer than r2 at m = 2 and 600 stay so up to m = 10. For
/// m = 2 the scaled bound 0.01 * 76495.3 = 764.95 lies in cell 764: cells
/// 0 .. 763 equal the all-pairs counts, cell 764 holds part of its pairs,
/// the cells above are zero. For m = 10 (152.99) cells 0 .. 151 are
/// exact.
///
/// Threads take chunks of about equal numbers of candidates, each counting
/// into tables of its own, merged after the count: the result never
/// depends on the split. `share` of `parts` takes every parts-th chunk
/// from chunk `share` on; the element-wise sum over the shares is the whole
/// count. Progress (see PassProgress) counts candidates: total is the
/// share's candidates, done grows chunk by chunk to it. `cancel` is checked
/// before each reference vector, so a cancelled count stops within a
/// fraction of a second. No I/O; allocation failures are returned, never
/// thrown.
class ClosePairCounter {
 public:
  /// threads 0: one per available core. A thread that cannot be started
  /// leaves its share to the others.
  explicit ClosePairCounter(int threads = 0);
  ~ClosePairCounter();
  ClosePairCounter(const ClosePairCounter&) = delete;
  ClosePairCounter& operator=(const ClosePairCounter&) = delete;

  /// Fills `cells` as described at the class, leaving out every pair whose
  /// indices differ by `theiler` (W >= 0) or less. Jobs without pairs or
  /// whose scale forms no bins get zero cells, as at
  /// FastPairCounter::countCells. r2 at or below 0 counts nothing (no pair
  /// is closer than 0); r2 = +infinity counts every pair with a finite sum.
  CloseCountEnd countCells(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                           std::int64_t theiler, double r2, std::span<std::int64_t> cells,
                           PassProgress* progress = nullptr, PassShare share = {});

  int threads() const { return threads_; }

  /// Candidates the last complete count checked (all shares' chunks that
  /// this participant counted), and of them the pairs that were closer
  /// than r2 at the smallest dimension of their grid: for benchmarks.
  std::int64_t lastCandidates() const;
  std::int64_t lastClosePairs() const;

 private:
  struct Workspace;
  int threads_;
  std::unique_ptr<Workspace> workspace_;
};

}  // namespace corrsum
