// The fast pair counter: every pair of delay vectors of one or several jobs
// in one pass, vectorised across partners and spread over every core the
// process may run on, with the same counts as countPairsReference.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/correlation_curve.h"
#include "engine/distance_scale.h"
#include "engine/kernel_choice.h"
#include "engine/kernel_dispatch.h"
#include "engine/pair_histogram.h"
#include "engine/series.h"

namespace corrsum {

/// The number of processors in the process's affinity mask (taskset and
/// container limits included) where the platform has one, else
/// std::thread::hardware_concurrency; at least 1.
int availableCores();

/// One job of a pass: its dimension and scale in, its curve counts out.
struct CountingJob {
  std::int32_t m = 0;
  DistanceScale scale;
  SampledCounts counts{};  ///< accumulated counts at the sampled bins
  PairCount pairs = 0;     ///< L (L - 1) / 2
};

/// How far a count has come, for another thread to poll while count runs.
/// count sets `done` to 0 and then `total` before the first pair, and the
/// counting threads add to `done` the pairs of each chunk of lags as they
/// finish it, so `done` reaches `total` when count returns. The unit is a
/// pair of one distinct (m, Rat) of the pass: jobs m = 1 and m = 3 on
/// n = 10, T = 2 give total 36 + 10 = 46. A poller shows
/// done * 100 / total percent (0 while total is still 0).
///
/// `cancel`, set by any thread while a count runs (or before it starts),
/// makes the counting threads stop at the next lag they would start: the
/// count then joins its threads and returns false within a fraction of a
/// second, its counts zero. A count never clears `cancel`; whoever set it
/// clears it before the next count.
struct PassProgress {
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> done{0};
  std::atomic<bool> cancel{false};
};

/// Which part of a pass's lags one count takes: share `share` of `parts`
/// (0 <= share < parts). The lags W + 1 .. L - 1 of the pass (L of its
/// smallest dimension, W the Theiler window) are cut into `parts` runs of
/// consecutive lags, run k beginning at the first lag h whose pairs before
/// it, sum over W < g < h of (L - g), reach floor(k P / parts) for the P
/// pairs of the pass: the shares are balanced by pairs, not by lags. Every
/// lag falls in exactly one share, so the element-wise sum over the shares
/// of their cell counts is the whole pass's. L = 6, W = 0 (lags 1 .. 5 with
/// 5, 4, 3, 2, 1 pairs, P = 15) in 2 parts: share 0 takes lags 1, 2 (9
/// pairs, reaching 7 at lag 3), share 1 lags 3, 4, 5 (6 pairs).
struct PassShare {
  int share = 0;
  int parts = 1;
};

/// The raw cell counts of one count: kDistanceCells 64-bit counts per job,
/// job-major in the order of the jobs (job j's cell c at
/// j * kDistanceCells + c), before any accumulation; zero for a job without
/// pairs or whose scale forms no bins.
std::size_t cellCountsSize(std::size_t jobs);

/// Counts pairs exactly as countPairsReference does: for each pair the sum
/// over k increasing from 0.0 of (double(y) - double(r))^2, each product and
/// sum rounded once to double (lanes of a vector are separate pairs, so the
/// vector width never changes a rounding), and the bin of binOf. Only the
/// counts at the sampled bins are kept (see distance_cells.h).
///
/// All jobs of one call share T: the sum after m terms of a pair in a
/// larger dimension is exactly the pair's sum in dimension m, so one pass
/// over the pairs of the smallest dimension fills every job, each with its
/// own L and Rat. With jobs m = 1 and m = 3 on n = 10, T = 2, the pass
/// runs over the pairs of L = 9 and stops adding components for a partner
/// once it lies beyond L = 5 of m = 3.
///
/// Pairs are taken by lag h = i - j: the square (x(p + h + kT) - x(p + kT))^2
/// is shared by every pair of that lag that uses position p + kT, so it is
/// formed once and each pair adds its m squares in increasing k. Lags are
/// handed to the threads in chunks of about equal work; each thread counts
/// into tables of its own, merged after the pass, so the result never
/// depends on the split. Tables are sized by the first call and by each
/// longer series, and reused; no I/O, and the threads write nothing to the
/// console.
class FastPairCounter {
 public:
  /// threads 0: one per available core. Without an instruction set the
  /// counter takes kernelChoiceForSetting(getenv(kKernelVariable)): the
  /// kernel CORRSUM_KERNEL names where the processor runs it, else the
  /// choice this process measured. Before there is one, the first count
  /// with enough chunks measures it on its own work: on the calling
  /// thread, before the others start, each contending kernel
  /// (contendingInstructionSets) counts chunk after chunk in turn, three
  /// rounds, each chunk timed; the rest of the pass, and every later one,
  /// is counted with the fastest (keepMeasuredChoice). With an instruction
  /// set, that kernel (an unsupported one falls back to
  /// bestInstructionSet). A thread that cannot be started leaves its share
  /// to the others: count never fails for want of threads.
  explicit FastPairCounter(int threads = 0);
  FastPairCounter(int threads, InstructionSet instructionSet);
  ~FastPairCounter();
  FastPairCounter(const FastPairCounter&) = delete;
  FastPairCounter& operator=(const FastPairCounter&) = delete;

  /// Fills counts and pairs of every job, leaving out every pair whose
  /// indices differ by `theiler` (W >= 0) or less: pairs is
  /// pairsOf(L, W) and the counts are those of the remaining pairs. A job
  /// without pairs gets zero counts; a job with pairs needs a scale that
  /// forms bins (one that does not gets zero counts as well: its run
  /// reports it before counting). The series may be of any length; the
  /// tables grow to the longest seen. `progress`, when given, is updated
  /// as described at PassProgress; without it nothing is counted twice
  /// or waited for. Returns false, every count zero, when the count was
  /// cancelled through `progress`; true otherwise.
  bool count(const Series& series, std::int32_t t, std::span<CountingJob> jobs,
             PassProgress* progress = nullptr, std::int64_t theiler = 0);

  /// Counts share `share` of the pass over `jobs` (their m and scale are
  /// read; counts and pairs are not touched) into `cells`, which holds
  /// cellCountsSize(jobs.size()) entries and is overwritten. Summing the
  /// cells of shares 0 .. parts - 1 and handing the sum to countsFromCells
  /// gives exactly what count gives for the whole pass. Progress counts the
  /// share's own pairs. Returns false, the cells zero, when cancelled, or
  /// when `share` is not a share of `parts` or `cells` has the wrong size.
  bool countCells(const Series& series, std::int32_t t, std::span<const CountingJob> jobs, std::int64_t theiler,
                  PassShare share, std::span<std::int64_t> cells, PassProgress* progress = nullptr);

  int threads() const { return threads_; }
  InstructionSet instructionSet() const { return kernel_.set; }
  /// How the kernel was chosen, with the timings that chose it.
  const KernelChoice& kernelChoice() const { return kernel_; }

 private:
  struct Workspace;
  // Measures the kernels on the first chunks of `plan` when this process
  // has no choice yet (see the constructor); returns the chunks counted.
  int chooseKernelOn(const PassPlan& plan);

  int threads_;
  KernelChoice kernel_;
  std::unique_ptr<Workspace> workspace_;
};

/// Sets counts and pairs of every job from the cell counts of a whole pass
/// (see cellCountsSize; the sum over its shares for a shared count) over a
/// series of `n` values with delay `t` and window `theiler`: exactly what
/// FastPairCounter::count sets. Needs cellCountsSize(jobs.size()) cells.
void countsFromCells(std::span<const std::int64_t> cells, std::int32_t n, std::int32_t t, std::int64_t theiler,
                     std::span<CountingJob> jobs);

/// The lags share `share` of `parts` of a pass takes (see PassShare), as
/// [first, end); first == end when it takes none. `last` is L of the
/// pass's smallest dimension.
struct LagRange {
  std::int64_t first = 0;
  std::int64_t end = 0;
};
LagRange lagsOfShare(std::int64_t last, std::int64_t theiler, PassShare share);

/// The cells (see cellOfScaled) of a batch of scaled distances as the
/// counter's kernel for `instructionSet` forms them (the scalar one when
/// the set is not supported); for tests of that path against cellOfScaled.
/// The batch length is any.
void cellsOfScaledVectorised(std::span<const double> scaled, std::span<std::int32_t> cells,
                             InstructionSet instructionSet);

}  // namespace corrsum
