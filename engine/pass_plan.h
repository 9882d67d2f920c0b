// What the pass hands its kernels: the plan of one pass (the values, the
// levels, the chunks of lags) and each thread's own tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/distance_cells.h"

namespace corrsum {

struct PassProgress;

// Each level's cell table starts on its own cache line; the cell after the
// last real one takes the lanes of a tile that lie beyond a job's last
// partner.
inline constexpr int kCellStride = (kDistanceCells + 1 + 15) / 16 * 16;
inline constexpr std::int32_t kDiscardCell = kDistanceCells;
static_assert(kDiscardCell < kCellStride);

// Tile of partners: the widest kernel keeps the accumulators of this many
// partners in registers while the components run (16 vectors of 8); every
// kernel's tile divides it, so the strips are sized once for all.
inline constexpr int kWidestTile = 128;

// Cell counters are 32-bit to keep the tables in the first-level cache; a
// thread flushes them into its 64-bit totals before they could wrap.
inline constexpr std::uint64_t kFlushLimit = 4'000'000'000u;

/// One distinct (m, Rat) of a pass: the jobs of equal NDIM and scale share
/// it. The pass walks its dimensions in increasing m, each one's table of
/// cells a "level" above the one before (the code's `levels`), since
/// vector j of NDIM m + 1 extends vector j of NDIM m by one component.
struct PassDimension {
  std::int32_t m = 0;
  double rat = 0.0;
  std::int64_t last = 0;  ///< L of this dimension
  int id = 0;             ///< its place before sorting, which the jobs refer to
};

/// One counting thread's tables. The kernels only increment `cells` and
/// call flushCells, which is compiled for the baseline target: nothing of
/// a wider target's code is shared with the rest of the program.
struct ThreadTables {
  std::vector<std::uint32_t> cells;  ///< level-major: kCellStride each
  std::vector<std::int64_t> totals;  ///< level-major: kDistanceCells each
  /// Each level's start in `cells`. The kernel reads a level's table from
  /// here rather than forming cells + g * kCellStride: a pointer loaded
  /// from memory stays one register, so each increment is one instruction
  /// on table + cell instead of an addition and then the increment.
  std::vector<std::uint32_t*> levelCells;
  std::vector<double> strip;         ///< squares of one block of references at one lag
  std::uint64_t pending = 0;         ///< pairs counted since the last flush
};

/// Adds every level's 32-bit cells into its 64-bit totals and clears them.
void flushCells(ThreadTables& tables, int levelCount);

/// One pass as the kernels see it. Chunk c holds lags chunkStarts[c] ..
/// chunkStarts[c + 1] - 1; the threads take chunks through nextChunk until
/// none is left, check `progress->cancel` (when progress is given) before
/// each lag, and add chunkPairs[c] to `progress->done` after chunk c.
struct PassPlan {
  // x[i] = x(i) widened to double (exactly), padded with zeros past the
  // series: the hot loop then loads its operands without converting them.
  const double* x = nullptr;
  std::int64_t t = 0;
  std::int64_t n = 0;
  std::int64_t block = 0;         ///< references a strip of squares serves
  const PassDimension* levels = nullptr;  ///< by increasing m, so by decreasing L
  int levelCount = 0;
  const std::int64_t* chunkStarts = nullptr;
  int chunkCount = 0;
  std::atomic<int>* nextChunk = nullptr;
  const std::uint64_t* chunkPairs = nullptr;  ///< pairs of every level in chunk c
  PassProgress* progress = nullptr;
};

/// Whether the count of `plan` was cancelled. A lag of the longest series
/// takes well under a second, so checking before each lag stops a
/// cancelled count within a fraction of one.
bool passCancelled(const PassPlan& plan);

/// Adds the pairs of chunk `chunk` to the progress of `plan`, if any.
void chunkCounted(const PassPlan& plan, int chunk);

}  // namespace corrsum
