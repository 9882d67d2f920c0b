#include "engine/fast_pair_counter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// The affinity mask where the platform has one (Linux, glibc); elsewhere
// the number of processors the standard library reports.
#if defined(__linux__) && __has_include(<sched.h>)
#include <sched.h>
#if defined(CPU_COUNT)
#define CORRSUM_HAS_AFFINITY 1
#endif
#endif

#include "engine/pair_counter.h"
#include "engine/pass_plan.h"
#include "engine/worker_threads.h"
#include "engine/distance_cells.h"

namespace corrsum {
namespace {

// Splits lags first .. end - 1 of the widest level into chunks of about
// equal work. Lag h costs, for each level, its L - h pairs there times the
// components that level adds plus the binning. pairs[c] is the number of
// pairs of every level in chunk c, for the progress of the count.
void planChunks(const std::vector<PassDimension>& levels, LagRange lags, int chunkTarget, std::vector<std::int64_t>& starts,
                std::vector<std::uint64_t>& pairs) {
  const std::int64_t lastReference = lags.end - 1;
  auto work = [&](std::int64_t j) {
    double w = 0.0;
    std::int32_t previousM = 0;
    for (const PassDimension& level : levels) {
      if (level.last > j) w += static_cast<double>(level.last - j) * (level.m - previousM + 2);
      previousM = level.m;
    }
    return w;
  };
  double total = 0.0;
  for (std::int64_t j = lags.first; j <= lastReference; ++j) total += work(j);
  starts.clear();
  starts.push_back(lags.first);
  const double share = total / chunkTarget;
  double running = 0.0;
  for (std::int64_t j = lags.first; j <= lastReference; ++j) {
    running += work(j);
    if (running >= share * static_cast<double>(starts.size()) && j < lastReference) starts.push_back(j + 1);
  }
  starts.push_back(lastReference + 1);
  pairs.assign(starts.size() - 1, 0);
  for (std::size_t c = 0; c + 1 < starts.size(); ++c)
    for (std::int64_t h = starts[c]; h < starts[c + 1]; ++h)
      for (const PassDimension& level : levels)
        if (level.last > h) pairs[c] += static_cast<std::uint64_t>(level.last - h);
}

}  // namespace

int availableCores() {
#if CORRSUM_HAS_AFFINITY
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) return std::max(1, CPU_COUNT(&mask));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void cellsOfScaledVectorised(std::span<const double> scaled, std::span<std::int32_t> cells,
                             InstructionSet instructionSet) {
  const std::size_t n = std::min(scaled.size(), cells.size());
  if (!isSupported(instructionSet)) instructionSet = InstructionSet::scalar;
  kernelFor(instructionSet).cellBatch(scaled.data(), cells.data(), n);
}

struct FastPairCounter::Workspace {
  std::vector<double> values;
  std::vector<ThreadTables> tables;
  std::vector<PassDimension> levels;
  std::vector<std::int64_t> chunkStarts;
  std::vector<std::uint64_t> chunkPairs;
  std::vector<int> jobLevel;  // each job's level by its unsorted index, -1 for none
  std::vector<int> sortedOf;  // a level's place after sorting, by its unsorted index
  std::vector<std::int64_t> jobCells;

  // One level per distinct (m, Rat) with pairs to count, sorted by m; each
  // job keeps the index of its level, so the cells go back to it by index.
  void planLevels(const Series& series, std::int32_t t, std::span<const CountingJob> jobs, std::int64_t theiler);
  // Each thread's tables cleared for `levelCount` levels and a strip of
  // `stripLength` values.
  void prepareTables(int threadCount, std::int64_t stripLength);
  // Counts the plan's chunks on `threadCount` threads, this one among them.
  void countOnThreads(const PassPlan& plan, void (*countChunks)(const PassPlan&, ThreadTables&), int threadCount);
  // Adds every thread's totals of each job's level into the job's cells.
  void addCellsInto(std::span<const CountingJob> jobs, std::span<std::int64_t> cells) const;
};

void FastPairCounter::Workspace::planLevels(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                                            std::int64_t theiler) {
  levels.clear();
  jobLevel.assign(jobs.size(), -1);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const CountingJob& job = jobs[j];
    const std::int64_t last = lastPairedVector(series.count, job.m, t);
    if (pairsOf(last, theiler) == 0 || !job.scale.formsBins()) continue;
    const PassDimension level{job.m, static_cast<double>(job.scale.rat), last, static_cast<int>(levels.size())};
    const auto known = std::find_if(levels.begin(), levels.end(),
                                    [&](const PassDimension& l) { return l.m == level.m && l.rat == level.rat; });
    if (known != levels.end()) {
      jobLevel[j] = known->id;
    } else {
      jobLevel[j] = level.id;
      levels.push_back(level);
    }
  }
  // By dimension, equal dimensions in the order they were met (ids rise
  // with it): the order a stable sort by m would give, without the
  // temporary buffer that newer standard libraries deprecate.
  std::sort(levels.begin(), levels.end(),
            [](const PassDimension& a, const PassDimension& b) { return a.m != b.m ? a.m < b.m : a.id < b.id; });
  sortedOf.assign(levels.size(), 0);
  for (std::size_t g = 0; g < levels.size(); ++g) sortedOf[static_cast<std::size_t>(levels[g].id)] = static_cast<int>(g);
}

void FastPairCounter::Workspace::prepareTables(int threadCount, std::int64_t stripLength) {
  const std::size_t levelCount = levels.size();
  tables.resize(static_cast<std::size_t>(threadCount));
  for (ThreadTables& table : tables) {
    table.cells.assign(levelCount * kCellStride, 0u);
    table.levelCells.resize(levelCount);
    for (std::size_t g = 0; g < levelCount; ++g) table.levelCells[g] = table.cells.data() + g * kCellStride;
    table.totals.assign(levelCount * kDistanceCells, 0);
    table.strip.assign(static_cast<std::size_t>(stripLength), 0.0);
    table.pending = 0;
  }
}

void FastPairCounter::Workspace::countOnThreads(const PassPlan& plan,
                                                void (*countChunks)(const PassPlan&, ThreadTables&),
                                                int threadCount) {
  // The threads take chunks as they come free, so a thread that cannot be
  // started only leaves its share to the others.
  runOnThreads(threadCount, [&](int w) { countChunks(plan, tables[static_cast<std::size_t>(w)]); });
}

void FastPairCounter::Workspace::addCellsInto(std::span<const CountingJob> jobs, std::span<std::int64_t> cells) const {
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (jobLevel[j] < 0) continue;
    const auto g = static_cast<std::size_t>(sortedOf[static_cast<std::size_t>(jobLevel[j])]);
    std::int64_t* out = cells.data() + cellCountsSize(j);
    for (const ThreadTables& table : tables)
      for (std::size_t cell = 0; cell < static_cast<std::size_t>(kDistanceCells); ++cell)
        out[cell] += table.totals[g * kDistanceCells + cell];
  }
}

FastPairCounter::FastPairCounter(int threads)
    : threads_(threads > 0 ? threads : availableCores()),
      kernel_(kernelChoiceForSetting(std::getenv(kKernelVariable))),
      workspace_(std::make_unique<Workspace>()) {}

FastPairCounter::FastPairCounter(int threads, InstructionSet instructionSet)
    : threads_(threads > 0 ? threads : availableCores()),
      kernel_{isSupported(instructionSet) ? instructionSet : bestInstructionSet(), true, {}},
      workspace_(std::make_unique<Workspace>()) {}

FastPairCounter::~FastPairCounter() = default;

int FastPairCounter::chooseKernelOn(const PassPlan& plan) {
  // Another counter of the process may have measured meanwhile.
  kernel_ = kernelChoiceForSetting(nullptr);
  const std::vector<InstructionSet> contenders = contendingInstructionSets();
  if (!kernel_.timings.empty() || contenders.empty()) return 0;
  // A pass too short to spare the chunks leaves the choice to a later one.
  constexpr int kRounds = 3;
  const int measured = kRounds * static_cast<int>(contenders.size());
  if (plan.chunkCount < 8 * measured) return 0;
  ThreadTables& tables = workspace_->tables[0];
  int next = 0;
  const KernelChoice choice = measureKernels(
      contenders,
      [&](InstructionSet set) {
        const int chunk = next++;
        std::atomic<int> only{chunk};
        PassPlan one = plan;
        one.nextChunk = &only;
        one.chunkCount = chunk + 1;
        const auto start = std::chrono::steady_clock::now();
        kernelFor(set).countChunks(one, tables);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        return seconds.count() > 0.0 ? static_cast<double>(plan.chunkPairs[chunk]) / seconds.count() : 0.0;
      },
      kRounds);
  // Timings of a cancelled count are not the kernels' speeds.
  if (!passCancelled(plan)) kernel_ = keepMeasuredChoice(choice);
  return next;
}

std::size_t cellCountsSize(std::size_t jobs) { return jobs * static_cast<std::size_t>(kDistanceCells); }

LagRange lagsOfShare(std::int64_t last, std::int64_t theiler, PassShare share) {
  const std::int64_t w = std::max<std::int64_t>(theiler, 0);
  if (share.parts < 1 || share.share < 0 || share.share >= share.parts || w >= last - 1) return {};
  const PairCount total = pairsOf(last, w);
  // The first lag h in w + 1 .. last whose pairs before it, total less the
  // pairs of lags h and above, reach floor(k total / parts); the quotient
  // is formed in two parts so that nothing overflows.
  auto firstLagOf = [&](std::int64_t k) {
    const std::int64_t parts = share.parts;
    const std::int64_t target = total / parts * k + total % parts * k / parts;
    std::int64_t lo = w + 1;
    std::int64_t hi = last;
    while (lo < hi) {
      const std::int64_t h = lo + (hi - lo) / 2;
      if (total - pairsOf(last, h - 1) >= target) {
        hi = h;
      } else {
        lo = h + 1;
      }
    }
    return lo;
  };
  return {firstLagOf(share.share), firstLagOf(share.share + 1)};
}

void countsFromCells(std::span<const std::int64_t> cells, std::int32_t n, std::int32_t t, std::int64_t theiler,
                     std::span<CountingJob> jobs) {
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    CountingJob& job = jobs[j];
    job.pairs = pairsOf(lastPairedVector(n, job.m, t), theiler);
    job.counts = {};
    if (job.pairs > 0 && job.scale.formsBins() && cells.size() >= cellCountsSize(j + 1))
      job.counts = sampledCountsFromCells(cells.data() + cellCountsSize(j));
  }
}

bool FastPairCounter::count(const Series& series, std::int32_t t, std::span<CountingJob> jobs,
                            PassProgress* progress, std::int64_t theiler) {
  Workspace& ws = *workspace_;
  ws.jobCells.resize(cellCountsSize(jobs.size()));
  const bool complete = countCells(series, t, jobs, theiler, PassShare{}, ws.jobCells, progress);
  countsFromCells(ws.jobCells, series.count, t, theiler, jobs);
  return complete;
}

bool FastPairCounter::countCells(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                                 std::int64_t theiler, PassShare share, std::span<std::int64_t> cells,
                                 PassProgress* progress) {
  Workspace& ws = *workspace_;
  if (progress != nullptr) {
    progress->done.store(0, std::memory_order_relaxed);
    progress->total.store(0, std::memory_order_relaxed);
  }
  std::fill(cells.begin(), cells.end(), 0);
  if (cells.size() != cellCountsSize(jobs.size()) || share.parts < 1 || share.share < 0 ||
      share.share >= share.parts)
    return false;
  ws.planLevels(series, t, jobs, theiler);
  const bool cancelledBefore = progress != nullptr && progress->cancel.load();
  if (ws.levels.empty()) return !cancelledBefore;
  const int levelCount = static_cast<int>(ws.levels.size());
  const LagRange lags = lagsOfShare(ws.levels[0].last, theiler, share);
  if (lags.first >= lags.end || cancelledBefore) return !cancelledBefore;
  const std::int32_t mMax = ws.levels.back().m;

  // x(0) .. x(n), then zeros as far as the last tile of a strip reads.
  const auto n = static_cast<std::size_t>(series.count);
  ws.values.assign(n + 1 + 2 * kWidestTile, 0.0);
  std::copy(series.values.begin(), series.values.begin() + static_cast<std::ptrdiff_t>(n + 1), ws.values.begin());
  const int threadCount = static_cast<int>(std::min<std::int64_t>(threads_, lags.end - lags.first));
  // At least 256 chunks, so that a long count reports its progress in
  // steps of well under one per cent.
  planChunks(ws.levels, lags, std::max(threadCount * 32, 256), ws.chunkStarts, ws.chunkPairs);
  if (progress != nullptr) {
    std::uint64_t total = 0;
    for (std::uint64_t pairs : ws.chunkPairs) total += pairs;
    progress->total.store(total, std::memory_order_relaxed);
  }

  // A strip of 1024 references stays in the first-level cache with the
  // cell tables; it grows with (m - 1) T so that the squares it shares
  // outnumber those it recomputes at its end.
  const std::int64_t block =
      std::max<std::int64_t>(1024, ((mMax - 1) * static_cast<std::int64_t>(t) + kWidestTile - 1) / kWidestTile * kWidestTile);
  ws.prepareTables(threadCount, block + (mMax - 1) * static_cast<std::int64_t>(t) + 2 * kWidestTile);

  std::atomic<int> nextChunk{0};
  PassPlan plan;
  plan.x = ws.values.data();
  plan.t = t;
  plan.n = series.count;
  plan.block = block;
  plan.levels = ws.levels.data();
  plan.levelCount = levelCount;
  plan.chunkStarts = ws.chunkStarts.data();
  plan.chunkCount = static_cast<int>(ws.chunkStarts.size()) - 1;
  plan.nextChunk = &nextChunk;
  plan.chunkPairs = ws.chunkPairs.data();
  plan.progress = progress;
  const int measuredChunks = kernel_.forced || !kernel_.timings.empty() ? 0 : chooseKernelOn(plan);
  nextChunk.store(measuredChunks);
  ws.countOnThreads(plan, kernelFor(kernel_.set).countChunks, threadCount);
  if (passCancelled(plan)) return false;

  ws.addCellsInto(jobs, cells);
  return true;
}

}  // namespace corrsum
