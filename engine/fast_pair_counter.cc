#include "engine/fast_pair_counter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// The processor families with kernels of their own; any other takes the
// scalar kernel.
#if defined(__x86_64__)
#define CORRSUM_X86_64 1
#else
#define CORRSUM_X86_64 0
#endif
#if defined(__aarch64__)
#define CORRSUM_AARCH64 1
#else
#define CORRSUM_AARCH64 0
#endif

// The affinity mask where the platform has one (Linux, glibc); elsewhere
// the number of processors the standard library reports.
#if defined(__linux__) && __has_include(<sched.h>)
#include <sched.h>
#if defined(CPU_COUNT)
#define CORRSUM_HAS_AFFINITY 1
#endif
#endif

#include "engine/pair_counter.h"
#include "engine/sampled_intervals.h"

// The kernel's helpers pass vectors by value, but they are always inlined
// into the one function of their target: no vector crosses a call, so the
// calling convention the compilers warn about never applies.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

namespace corrsum {
namespace {

// Each level's cell table starts on its own cache line; the cell after the
// last real one takes the lanes of a tile that lie beyond a job's last
// partner.
constexpr int kCellStride = (kDistanceCells + 1 + 15) / 16 * 16;
constexpr std::int32_t kDiscardCell = kDistanceCells;
static_assert(kDiscardCell < kCellStride);

// Tile of partners: the widest kernel keeps the accumulators of this many
// partners in registers while the components run (16 vectors of 8); every
// kernel's tile divides it, so the strips are sized once for all.
constexpr int kWidestTile = 128;

// Cell counters are 32-bit to keep the tables in the first-level cache; a
// thread flushes them into its 64-bit totals before they could wrap.
constexpr std::uint64_t kFlushLimit = 4'000'000'000u;

struct Level {
  std::int32_t m = 0;
  double rat = 0.0;
  std::int64_t last = 0;  // L of this dimension
  int id = 0;             // its place before sorting, which the jobs refer to
};

struct ThreadTables {
  std::vector<std::uint32_t> cells;  // level-major: kCellStride each
  std::vector<std::int64_t> totals;  // level-major: kDistanceCells each
  std::vector<double> strip;         // squares of one block of references at one lag
  std::uint64_t pending = 0;         // pairs counted since the last flush

  void flush(int levelCount) {
    for (int g = 0; g < levelCount; ++g) {
      std::uint32_t* table = cells.data() + static_cast<std::size_t>(g) * kCellStride;
      std::int64_t* total = totals.data() + static_cast<std::size_t>(g) * kDistanceCells;
      for (int cell = 0; cell < kDistanceCells; ++cell) total[cell] += table[cell];
      std::fill(table, table + kCellStride, 0u);
    }
    pending = 0;
  }
};

struct PassPlan {
  // x[i] = x(i) widened to double (exactly), padded with zeros past the
  // series: the hot loop then loads its operands without converting them.
  const double* x = nullptr;
  std::int64_t t = 0;
  std::int64_t n = 0;
  std::int64_t block = 0;  // references a strip of squares serves
  const Level* levels = nullptr;  // by increasing m, so by decreasing L
  int levelCount = 0;
  const std::int64_t* chunkStarts = nullptr;  // chunk c: lags chunkStarts[c] .. chunkStarts[c + 1] - 1
  int chunkCount = 0;
  std::atomic<int>* nextChunk = nullptr;
  const std::uint64_t* chunkPairs = nullptr;  // pairs of every level in chunk c
  CountingProgress* progress = nullptr;

  // Checked before each lag: a lag of the longest series takes well under
  // a second, so a cancelled count stops within a fraction of one.
  bool cancelled() const { return progress != nullptr && progress->cancel.load(std::memory_order_relaxed); }
};

// The per-width primitives the kernel is written over. A pack of kLanes
// doubles (D) with the cell index of each lane (I), as GCC/Clang vector
// extensions, or a plain double and int for the scalar kernel; the
// arithmetic operators, comparisons and selections are the language's own.
// kUnroll vectors of accumulators stay in registers.
template <int kLanesOf, typename IndexOf, int kUnrollOf>
struct VectorPack {
  static constexpr int kLanes = kLanesOf;
  static constexpr int kUnroll = kUnrollOf;
  using Index = IndexOf;
  typedef double D __attribute__((vector_size(8 * kLanesOf)));
  typedef IndexOf I __attribute__((vector_size(sizeof(IndexOf) * kLanesOf)));

  [[gnu::always_inline]] static inline D load(const double* p) {
    D v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static inline void store(double* p, const D& v) { std::memcpy(p, &v, sizeof v); }
  // Truncation towards zero; the values are in [0, kBinsInUse + 2^20).
  [[gnu::always_inline]] static inline I toIndex(const D& x) { return __builtin_convertvector(x, I); }
  [[gnu::always_inline]] static inline D trunc(const D& x) { return __builtin_convertvector(toIndex(x), D); }
  [[gnu::always_inline]] static inline Index lane(const I& v, int l) { return v[l]; }
  [[gnu::always_inline]] static inline I laneNumbers() {
    I v{};
    for (int l = 0; l < kLanes; ++l) v[l] = l;
    return v;
  }
};

template <int kUnrollOf>
struct ScalarPack {
  static constexpr int kLanes = 1;
  static constexpr int kUnroll = kUnrollOf;
  using Index = std::int32_t;
  using D = double;
  using I = std::int32_t;

  static D load(const double* p) { return *p; }
  static void store(double* p, D v) { *p = v; }
  static I toIndex(D x) { return static_cast<I>(x); }
  static D trunc(D x) { return static_cast<D>(toIndex(x)); }
  static Index lane(I v, int) { return v; }
  static I laneNumbers() { return 0; }
};

// The per-target choices, written once: lanes, the integer type of the
// lane cells (64-bit where the conversion from doubles is one instruction)
// and the unrolling.
#if CORRSUM_X86_64
using Avx512Pack = VectorPack<8, std::int64_t, 16>;  // 16 of the 32 registers
using Avx2Pack = VectorPack<4, std::int32_t, 4>;     // 4 of the 16
using Sse2Pack = VectorPack<2, std::int32_t, 4>;
#endif
#if CORRSUM_AARCH64
using NeonPack = VectorPack<2, std::int64_t, 8>;  // 8 of the 32 registers
#endif
using PlainPack = ScalarPack<8>;

template <typename P>
struct Kernel {
  using D = typename P::D;
  using I = typename P::I;
  using Index = typename P::Index;
  static constexpr int kLanes = P::kLanes;
  static constexpr int kUnroll = P::kUnroll;
  static constexpr int kTile = kLanes * kUnroll;
  static_assert(kWidestTile % kTile == 0);

  // cellOfScaled, lane by lane, in the same operations (cellSum).
  [[gnu::always_inline]] static inline I cellsOf(const D& scaled) {
    const D top = D{} + static_cast<double>(kBinsInUse);
    const D x = scaled < top ? scaled : top;  // NaN takes top
    D sum;
    cellSum(x, P::trunc(x), D{}, sum);
    return P::toIndex(sum);
  }

  [[gnu::always_inline]] static inline void cellBatch(const double* scaled, std::int32_t* cells, std::size_t n) {
    for (std::size_t i = 0; i < n; i += kLanes) {
      double in[kLanes] = {};
      std::copy(scaled + i, scaled + std::min(n, i + kLanes), in);
      const I c = cellsOf(P::load(in));
      for (std::size_t l = 0; l < kLanes && i + l < n; ++l)
        cells[i + l] = static_cast<std::int32_t>(P::lane(c, static_cast<int>(l)));
    }
  }

  // Bins one tile of accumulated sums for one level; lanes past the
  // level's last partner go to the discard cell.
  [[gnu::always_inline]] static inline void countTile(const D* sums, double rat, std::int64_t remaining,
                                                      std::uint32_t* table) {
    const I laneNumbers = P::laneNumbers();
    const D scale = D{} + rat;
#pragma GCC unroll 16
    for (int u = 0; u < kUnroll; ++u) {
      I cells = cellsOf(sums[u] * scale);
      if (remaining < kTile - 1) {
        const auto valid = laneNumbers + static_cast<Index>(u * kLanes) <= static_cast<Index>(remaining);
        cells = valid ? cells : I{} + kDiscardCell;
      }
#pragma GCC unroll 16
      for (int l = 0; l < kLanes; ++l) ++table[P::lane(cells, l)];
    }
  }

  // Pairs are taken by lag: for lag h, the pairs (j, j + h) for j = 1 ..
  // L - h. Their component differences x(p + h) - x(p) and squares are the
  // same for every pair that uses position p, so each block of references
  // first fills a strip of squares, and each pair then only adds its m
  // squares in increasing k, from the first: exactly the reference's sum.
  [[gnu::always_inline]] static inline void countChunks(const PassPlan& plan, ThreadTables& tables) {
    const double* x = plan.x;
    const std::int64_t t = plan.t;
    const std::int64_t n = plan.n;
    const Level* levels = plan.levels;
    const std::int64_t widest = levels[0].last;
    const std::int64_t block = plan.block;
    double* strip = tables.strip.data();
    for (;;) {
      const int chunk = plan.nextChunk->fetch_add(1, std::memory_order_relaxed);
      if (chunk >= plan.chunkCount) break;
      for (std::int64_t h = plan.chunkStarts[chunk]; h < plan.chunkStarts[chunk + 1]; ++h) {
        // The tables of a cancelled count are thrown away unflushed.
        if (plan.cancelled()) return;
        int active = plan.levelCount;
        while (active > 0 && levels[active - 1].last <= h) --active;
        if (active == 0) continue;
        const std::int64_t lastReference = widest - h;
        const auto pairs = static_cast<std::uint64_t>(lastReference);
        if (tables.pending + pairs > kFlushLimit) tables.flush(plan.levelCount);
        tables.pending += pairs;

        for (std::int64_t j0 = 1; j0 <= lastReference; j0 += block) {
          while (levels[active - 1].last - h < j0) --active;
          // Squares for positions j0 .. stripEnd - 1: far enough for every
          // component of the block's tiles, and never past x(n - 1) plus
          // the padding (L + (m - 1) T = n - 1 for every dimension).
          const std::int64_t stripEnd =
              std::min(j0 + block + (levels[active - 1].m - 1) * t + kTile, n + kTile - h);
#pragma GCC unroll 4
          for (std::int64_t p = j0; p < stripEnd; p += kLanes) {
            const D d = P::load(x + p + h) - P::load(x + p);
            P::store(strip + (p - j0), d * d);
          }
          const std::int64_t blockEnd = std::min(j0 + block - 1, lastReference);
          for (std::int64_t i0 = j0; i0 <= blockEnd; i0 += kTile) {
            while (levels[active - 1].last - h < i0) --active;
            const double* row = strip + (i0 - j0);
            D sums[kUnroll];
#pragma GCC unroll 16
            for (int u = 0; u < kUnroll; ++u) sums[u] = P::load(row + u * kLanes);
            // Add components up to each active level's m in turn, and bin
            // the sums there for that level.
            std::int32_t k = 1;
            for (int g = 0; g < active; ++g) {
              for (; k < levels[g].m; ++k) {
                const double* component = row + k * t;
#pragma GCC unroll 16
                for (int u = 0; u < kUnroll; ++u) sums[u] = P::load(component + u * kLanes) + sums[u];
              }
              countTile(sums, levels[g].rat, levels[g].last - h - i0,
                        tables.cells.data() + static_cast<std::size_t>(g) * kCellStride);
            }
          }
        }
      }
      if (plan.progress != nullptr)
        plan.progress->done.fetch_add(plan.chunkPairs[chunk], std::memory_order_relaxed);
    }
    tables.flush(plan.levelCount);
  }
};

using ChunkCounter = void (*)(const PassPlan&, ThreadTables&);
using CellBatch = void (*)(const double*, std::int32_t*, std::size_t);

// One instantiation per instruction set, each in a function compiled for
// its target. No fused multiply-add may appear: the targets name no FMA
// extension, contraction is off for the whole build, and the disassembly
// is checked for them (.ci/fma-check.sh).
#define CORRSUM_KERNEL_ENTRIES(Name, Pack, ...)                                                   \
  __VA_ARGS__ void countChunks##Name(const PassPlan& plan, ThreadTables& tables) {                \
    Kernel<Pack>::countChunks(plan, tables);                                                      \
  }                                                                                               \
  __VA_ARGS__ void cellBatch##Name(const double* s, std::int32_t* c, std::size_t n) {             \
    Kernel<Pack>::cellBatch(s, c, n);                                                             \
  }

#if CORRSUM_X86_64
// Clang knows no prefer-vector-width in a target attribute; it keeps
// 512-bit vectors whole under min_vector_width.
#if defined(__clang__)
CORRSUM_KERNEL_ENTRIES(Avx512, Avx512Pack,
                       __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"), min_vector_width(512))))
#else
CORRSUM_KERNEL_ENTRIES(Avx512, Avx512Pack,
                       __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,prefer-vector-width=512"))))
#endif
CORRSUM_KERNEL_ENTRIES(Avx2, Avx2Pack, __attribute__((target("avx2"))))
CORRSUM_KERNEL_ENTRIES(Sse2, Sse2Pack, )
#endif
#if CORRSUM_AARCH64
CORRSUM_KERNEL_ENTRIES(Neon, NeonPack, )
#endif
CORRSUM_KERNEL_ENTRIES(Scalar, PlainPack, )

struct KernelEntry {
  ChunkCounter countChunks;
  CellBatch cellBatch;
};

KernelEntry kernelFor(InstructionSet set) {
  switch (set) {
#if CORRSUM_X86_64
    case InstructionSet::avx512:
      return {countChunksAvx512, cellBatchAvx512};
    case InstructionSet::avx2:
      return {countChunksAvx2, cellBatchAvx2};
    case InstructionSet::sse2:
      return {countChunksSse2, cellBatchSse2};
#endif
#if CORRSUM_AARCH64
    case InstructionSet::neon:
      return {countChunksNeon, cellBatchNeon};
#endif
    default:
      break;
  }
  return {countChunksScalar, cellBatchScalar};
}

// Splits lags first .. end - 1 of the widest level into chunks of about
// equal work. Lag h costs, for each level, its L - h pairs there times the
// components that level adds plus the binning. pairs[c] is the number of
// pairs of every level in chunk c, for the progress of the count.
void planChunks(const std::vector<Level>& levels, LagRange lags, int chunkTarget, std::vector<std::int64_t>& starts,
                std::vector<std::uint64_t>& pairs) {
  const std::int64_t lastReference = lags.end - 1;
  auto work = [&](std::int64_t j) {
    double w = 0.0;
    std::int32_t previousM = 0;
    for (const Level& level : levels) {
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
      for (const Level& level : levels)
        if (level.last > h) pairs[c] += static_cast<std::uint64_t>(level.last - h);
}

}  // namespace

bool isSupported(InstructionSet set) {
  switch (set) {
#if CORRSUM_X86_64
    case InstructionSet::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    case InstructionSet::avx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::sse2:
      return true;  // part of every x86-64
#endif
#if CORRSUM_AARCH64
    case InstructionSet::neon:
      return true;  // part of every aarch64
#endif
    case InstructionSet::scalar:
      return true;
    default:
      return false;
  }
}

InstructionSet bestInstructionSet() {
  for (InstructionSet set : kInstructionSetsByPreference)
    if (isSupported(set)) return set;
  return InstructionSet::scalar;
}

std::string_view nameOf(InstructionSet set) {
  switch (set) {
    case InstructionSet::avx512:
      return "AVX-512";
    case InstructionSet::avx2:
      return "AVX2";
    case InstructionSet::sse2:
      return "SSE2";
    case InstructionSet::neon:
      return "NEON";
    case InstructionSet::scalar:
      break;
  }
  return "scalar";
}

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
  std::vector<Level> levels;
  std::vector<std::int64_t> chunkStarts;
  std::vector<std::uint64_t> chunkPairs;
  std::vector<int> jobLevel;  // each job's level by its unsorted index, -1 for none
  std::vector<int> sortedOf;  // a level's place after sorting, by its unsorted index
  std::vector<std::int64_t> jobCells;
  std::vector<std::thread> workers;
};

FastPairCounter::FastPairCounter(int threads) : FastPairCounter(threads, bestInstructionSet()) {}

FastPairCounter::FastPairCounter(int threads, InstructionSet instructionSet)
    : threads_(threads > 0 ? threads : availableCores()),
      instructionSet_(isSupported(instructionSet) ? instructionSet : bestInstructionSet()),
      workspace_(std::make_unique<Workspace>()) {}

FastPairCounter::~FastPairCounter() = default;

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
                            CountingProgress* progress, std::int64_t theiler) {
  Workspace& ws = *workspace_;
  ws.jobCells.resize(cellCountsSize(jobs.size()));
  const bool complete = countCells(series, t, jobs, theiler, PassShare{}, ws.jobCells, progress);
  countsFromCells(ws.jobCells, series.count, t, theiler, jobs);
  return complete;
}

bool FastPairCounter::countCells(const Series& series, std::int32_t t, std::span<const CountingJob> jobs,
                                 std::int64_t theiler, PassShare share, std::span<std::int64_t> cells,
                                 CountingProgress* progress) {
  Workspace& ws = *workspace_;
  if (progress != nullptr) {
    progress->done.store(0, std::memory_order_relaxed);
    progress->total.store(0, std::memory_order_relaxed);
  }
  std::fill(cells.begin(), cells.end(), 0);
  if (cells.size() != cellCountsSize(jobs.size()) || share.parts < 1 || share.share < 0 ||
      share.share >= share.parts)
    return false;
  // One level per distinct (m, Rat) with pairs to count; each job keeps
  // the index of its level, so the cells go back to it by index.
  ws.levels.clear();
  ws.jobLevel.assign(jobs.size(), -1);
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const CountingJob& job = jobs[j];
    const std::int64_t last = lastPairedVector(series.count, job.m, t);
    if (pairsOf(last, theiler) == 0 || !job.scale.formsBins()) continue;
    const Level level{job.m, static_cast<double>(job.scale.rat), last, static_cast<int>(ws.levels.size())};
    const auto known = std::find_if(ws.levels.begin(), ws.levels.end(),
                                    [&](const Level& l) { return l.m == level.m && l.rat == level.rat; });
    if (known != ws.levels.end()) {
      ws.jobLevel[j] = known->id;
    } else {
      ws.jobLevel[j] = level.id;
      ws.levels.push_back(level);
    }
  }
  const bool cancelledBefore = progress != nullptr && progress->cancel.load();
  if (ws.levels.empty()) return !cancelledBefore;
  std::stable_sort(ws.levels.begin(), ws.levels.end(), [](const Level& a, const Level& b) { return a.m < b.m; });
  const int levelCount = static_cast<int>(ws.levels.size());
  std::vector<int>& sortedOf = ws.sortedOf;
  sortedOf.assign(ws.levels.size(), 0);
  for (int g = 0; g < levelCount; ++g) sortedOf[static_cast<std::size_t>(ws.levels[static_cast<std::size_t>(g)].id)] = g;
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
  ws.tables.resize(static_cast<std::size_t>(threadCount));
  for (ThreadTables& tables : ws.tables) {
    tables.cells.assign(static_cast<std::size_t>(levelCount) * kCellStride, 0u);
    tables.totals.assign(static_cast<std::size_t>(levelCount) * kDistanceCells, 0);
    tables.strip.assign(static_cast<std::size_t>(block + (mMax - 1) * static_cast<std::int64_t>(t) + 2 * kWidestTile),
                        0.0);
    tables.pending = 0;
  }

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
  const ChunkCounter countChunks = kernelFor(instructionSet_).countChunks;

  // The threads take chunks as they come free, so a thread that cannot be
  // started (a process limit, no memory for its stack) only leaves its
  // share to the others: the calling thread counts whatever is left, and
  // the counts never depend on the split.
  ws.workers.clear();
  ws.workers.reserve(static_cast<std::size_t>(threadCount));
  for (int w = 1; w < threadCount; ++w) {
    try {
      ws.workers.emplace_back(
          [&plan, &ws, countChunks, w] { countChunks(plan, ws.tables[static_cast<std::size_t>(w)]); });
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  countChunks(plan, ws.tables[0]);
  for (std::thread& worker : ws.workers) worker.join();
  ws.workers.clear();
  if (plan.cancelled()) return false;

  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (ws.jobLevel[j] < 0) continue;
    const auto g = static_cast<std::size_t>(sortedOf[static_cast<std::size_t>(ws.jobLevel[j])]);
    std::int64_t* out = cells.data() + cellCountsSize(j);
    for (const ThreadTables& tables : ws.tables)
      for (std::size_t cell = 0; cell < static_cast<std::size_t>(kDistanceCells); ++cell)
        out[cell] += tables.totals[g * kDistanceCells + cell];
  }
  return true;
}

}  // namespace corrsum
