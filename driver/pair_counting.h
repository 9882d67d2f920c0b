// PairCounting: how a run counts the pairs of its jobs, chosen once per run.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "driver/run_tables.h"
#include "engine/distance_scale.h"
#include "engine/fast_pair_counter.h"

namespace corrsum {

/// The fast counter, which counts every later job of the run in one pass,
/// or the plain reference counter, job by job.
enum class CountingStrategy { fast, reference };

/// The engine a setting names: "reference" (the value of CORRSUM_ENGINE
/// that the whole-program tests use to compare both counters' curve files)
/// gives the reference counter; anything else, or no setting (nullptr), the
/// fast one.
CountingStrategy countingEngineNamed(const char* setting);

/// Counts the pairs of one job at a time, in the order of the jobs. Each
/// strategy owns its own tables for the whole run.
class PairCounting {
 public:
  virtual ~PairCounting() = default;

  /// The counts at the sampled bins and the pair count of job `index` (0
  /// for the first) of `tables`, a job whose delay vectors form at least
  /// one pair and whose `scale` forms bins. The result stays valid until the
  /// next call. Nothing is printed or created.
  virtual const CountingJob& countJob(const RunTables& tables, std::size_t index, const DistanceScale& scale) = 0;
};

/// The strategy for `engine`. Only the reference one holds a full
/// histogram (1000100 counters); the fast one keeps cell tables instead.
std::unique_ptr<PairCounting> makePairCounting(CountingStrategy engine);

}  // namespace corrsum
