/*
 * Helpers the kernels share: flushing a thread's 32-bit cell tables into its 64-bit totals, and
 * reading and advancing the pass's optional progress.
 */
#include "engine/pass_plan.h"

#include <algorithm>

#include "engine/fast_pair_counter.h"

namespace corrsum {

void flushCells(ThreadTables& tables, int levelCount) {
  for (int g = 0; g < levelCount; ++g) {
    std::uint32_t* table = tables.cells.data() + static_cast<std::size_t>(g) * kCellStride;
    std::int64_t* total = tables.totals.data() + static_cast<std::size_t>(g) * kDistanceCells;
    for (int cell = 0; cell < kDistanceCells; ++cell) total[cell] += table[cell];
    // The whole stride is cleared, so the discard cell and the padding restart from zero too.
    std::fill(table, table + kCellStride, 0u);
  }
  tables.pending = 0;
}

bool passCancelled(const PassPlan& plan) {
  return plan.progress != nullptr && plan.progress->cancel.load(std::memory_order_relaxed);
}

void chunkCounted(const PassPlan& plan, int chunk) {
  if (plan.progress != nullptr) plan.progress->done.fetch_add(plan.chunkPairs[chunk], std::memory_order_relaxed);
}

}  // namespace corrsum
