// The curves of a series computed in-process by the project's own engine:
// the very rows that corrsum writes for the same series, delay and
// dimensions with the distance scale left unwidened.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/correlation_curve.h"
#include "engine/fast_pair_counter.h"
#include "engine/pair_histogram.h"
#include "report/curve_file.h"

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
  CountingProgress pass;

  /// pairsDone plus the running pass's share of passPairs.
  double pairsCounted() const;
};

/// The pairs one pass over `count` values with delay `t` counts: those of
/// the smallest dimension, which the pass walks (see FastPairCounter).
std::int64_t pairsOfPass(std::int64_t count, int t, std::span<const int> dims);

/// The longest series the engine indexes (32-bit positions, one spare).
inline constexpr std::int64_t kLongestSeries = 2147483646;

/// Computes curves with one counter whose threads and tables are reused.
class CurveEngine {
 public:
  /// threads 0: one per available core.
  explicit CurveEngine(int threads = 0);
  ~CurveEngine();
  CurveEngine(const CurveEngine&) = delete;
  CurveEngine& operator=(const CurveEngine&) = delete;

  /// Why a series of `count` values cannot be counted, or nothing: the
  /// engine indexes values with 32 bits.
  static std::optional<std::string> refusal(std::size_t count);

  /// The curves of `values` for every dimension of `dims` (each at least
  /// 1), delay `t` (at least 1), range flag 0, in the order of `dims`; all
  /// counted in one pass. `progress`, when given, follows the pass and then
  /// gains its pairs.
  /// Needs refusal(values.size()) to be nothing.
  std::vector<SeriesCurve> curves(std::span<const float> values, int t, std::span<const int> dims,
                                  CountProgress* progress = nullptr);

 private:
  std::unique_ptr<FastPairCounter> counter_;
};

}  // namespace corrsum::report
