/*
 * Computes correlation-sum curves in-process. CurveEngine::curves copies the values into a 1-based
 * Series, prepares one distance scale per dimension from the series' minimum and maximum, and
 * counts every dimension whose scale forms bins in one pass of its reused FastPairCounter; each
 * dimension's counts then become rows. A CountProgress given by the caller is reset before the
 * pass and credited with the pass's pairs after it, so another thread can read pairsCounted
 * meanwhile. SeriesCurve::points thins the rows for plotting.
 */
#include "report/series_curves.h"

#include <algorithm>
#include <cmath>

#include "engine/distance_scale.h"
#include "engine/fast_pair_counter.h"
#include "engine/pair_counter.h"
#include "engine/series.h"

namespace corrsum::report {

std::vector<CurvePoint> SeriesCurve::points() const {
  std::vector<CurvePoint> out;
  out.reserve(rows.size());
  bool first = true;
  CurveRow previous{};
  for (const CurveRow& row : rows) {
    // Each row is compared with the row just before it, even one skipped as not finite, so only
    // consecutive duplicates drop out: rows (-1,-2), (-1,-2), (-0.5,-1) give two points.
    const bool repeated = !first && row.lnR == previous.lnR && row.lnC == previous.lnC;
    first = false;
    previous = row;
    if (repeated || !std::isfinite(row.lnR) || !std::isfinite(row.lnC)) continue;
    out.push_back(CurvePoint{row.lnR, row.lnC});
  }
  return out;
}

std::int64_t pairsOfPass(std::int64_t count, int t, std::span<const int> dims) {
  // No dimensions, or more values than 32-bit positions index, weigh the pass as 0 pairs.
  if (dims.empty() || count > INT32_MAX) return 0;
  const int smallest = *std::min_element(dims.begin(), dims.end());
  // The smallest dimension has the most vectors, so its pairs stand for the whole pass.
  return pairsOf(lastPairedVector(static_cast<std::int32_t>(count), smallest, t));
}

CurveEngine::CurveEngine(int threads) : counter_(std::make_unique<FastPairCounter>(threads)) {}
CurveEngine::~CurveEngine() = default;

double CountProgress::pairsCounted() const {
  const double total = static_cast<double>(pass.total.load());
  // Before the counter sets a total the share is 0, and it is capped at 1. With pairsDone 1000,
  // passPairs 400 and 3 of 4 steps done, the result is 1300.
  const double share = total > 0.0 ? static_cast<double>(pass.done.load()) / total : 0.0;
  return static_cast<double>(pairsDone.load()) + std::min(share, 1.0) * static_cast<double>(passPairs.load());
}

std::optional<std::string> CurveEngine::refusal(std::size_t count) {
  if (count > static_cast<std::size_t>(kLongestSeries)) {
    return "the series holds " + std::to_string(count) + " values; the engine counts at most " +
           std::to_string(kLongestSeries) + " (use --points)";
  }
  return std::nullopt;
}

std::vector<SeriesCurve> CurveEngine::curves(std::span<const float> values, int t, std::span<const int> dims,
                                             CountProgress* progress) {
  Series series(static_cast<std::int32_t>(values.size()));
  // Series positions are 1-based: slot 0 is left as constructed and the copy starts at index 1.
  std::copy(values.begin(), values.end(), series.values.begin() + 1);
  series.count = static_cast<std::int32_t>(values.size());
  SeriesExtremes extremes;
  // An empty series keeps default extremes, since minmax_element has nothing to dereference.
  if (!values.empty()) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    extremes = SeriesExtremes{*lo, *hi};
  }
  std::vector<CountingJob> jobs(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) {
    jobs[i].m = dims[i];
    jobs[i].scale = prepareScale(extremes, dims[i], 0);
  }
  // A series without spread forms no bins: its curves stay empty, as the
  // analysis then reports.
  std::vector<CountingJob> counted;
  for (const CountingJob& job : jobs) {
    if (job.scale.formsBins()) counted.push_back(job);
  }
  // Weighed by all requested dimensions, including those that form no bins and are not counted.
  const std::int64_t passPairs = pairsOfPass(series.count, t, dims);
  if (progress != nullptr) {
    // Reset before the pass so pairsCounted reads only this pass's share on top of earlier passes.
    progress->pass.total = 0;
    progress->pass.done = 0;
    progress->passPairs = passPairs;
  }
  if (!counted.empty()) counter_->count(series, t, counted, progress != nullptr ? &progress->pass : nullptr);
  if (progress != nullptr) {
    // After the pass its pairs move from the running share into pairsDone.
    progress->passPairs = 0;
    progress->pairsDone += passPairs;
  }

  std::vector<SeriesCurve> out;
  for (std::size_t i = 0; i < dims.size(); ++i) {
    SeriesCurve curve;
    curve.ndim = dims[i];
    const auto found = std::find_if(counted.begin(), counted.end(),
                                    [&](const CountingJob& j) { return j.m == dims[i]; });
    // Every dimension reports its exact pair count, even one left uncounted, which then has no
    // rows.
    curve.pairs = pairsOf(lastPairedVector(series.count, dims[i], t));
    if (found != counted.end()) {
      forEachCurveRow(found->counts, found->pairs, found->scale.rat,
                      [&](const CurveRow& row) { curve.rows.push_back(row); });
    }
    out.push_back(std::move(curve));
  }
  return out;
}

}  // namespace corrsum::report
