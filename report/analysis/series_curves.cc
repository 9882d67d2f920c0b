#include "report/analysis/series_curves.h"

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
    const bool repeated = !first && row.lnR == previous.lnR && row.lnC == previous.lnC;
    first = false;
    previous = row;
    if (repeated || !std::isfinite(row.lnR) || !std::isfinite(row.lnC)) continue;
    out.push_back(CurvePoint{row.lnR, row.lnC});
  }
  return out;
}

std::int64_t pairsOfPass(std::int64_t count, int t, std::span<const int> dims, int theiler) {
  if (dims.empty()) return 0;
  return pairsOfCurve(count, *std::min_element(dims.begin(), dims.end()), t, theiler);
}

CurveCounter::CurveCounter(int threads, int share, int parts, CellReducer reduce)
    : counter_(std::make_unique<FastPairCounter>(threads)), share_{share, parts}, reduce_(std::move(reduce)) {}
CurveCounter::~CurveCounter() = default;

double CountProgress::pairsCounted() const {
  const double total = static_cast<double>(pass.total.load());
  const double share = total > 0.0 ? static_cast<double>(pass.done.load()) / total : 0.0;
  return static_cast<double>(pairsDone.load()) + std::min(share, 1.0) * static_cast<double>(passPairs.load());
}

std::optional<std::string> CurveCounter::refusal(std::size_t count) {
  if (count > static_cast<std::size_t>(kLongestSeries)) {
    return "the series holds " + std::to_string(count) + " values; the engine counts at most " +
           std::to_string(kLongestSeries) + " (use --points)";
  }
  return std::nullopt;
}

namespace {

// One job per dimension, in the order of `dims`, with range flag 0. A
// series without spread forms no bins: its jobs get no cells and its curves
// stay empty, as the analysis then reports.
std::vector<CountingJob> jobsOf(std::span<const float> values, std::span<const int> dims) {
  const SeriesExtremes extremes = extremesOf(values);
  std::vector<CountingJob> jobs(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) {
    jobs[i].m = dims[i];
    jobs[i].scale = prepareScale(extremes, dims[i], 0);
  }
  return jobs;
}

Series seriesOf(std::span<const float> values) {
  Series series(static_cast<std::int32_t>(values.size()));
  std::copy(values.begin(), values.end(), series.values.begin() + 1);
  series.count = static_cast<std::int32_t>(values.size());
  return series;
}

}  // namespace

std::optional<std::vector<std::int64_t>> CurveCounter::cellCounts(std::span<const float> values, int t,
                                                                 std::span<const int> dims, int theiler, int share,
                                                                 int parts, CountProgress* progress) {
  const std::vector<CountingJob> jobs = jobsOf(values, dims);
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
  if (!counter_->countCells(seriesOf(values), t, jobs, theiler, PassShare{share, parts}, cells,
                            progress != nullptr ? &progress->pass : nullptr))
    return std::nullopt;
  return cells;
}

std::vector<SeriesCurve> CurveCounter::curvesFromCells(std::span<const float> values, int t,
                                                      std::span<const int> dims, int theiler,
                                                      std::span<const std::int64_t> cells) {
  std::vector<CountingJob> jobs = jobsOf(values, dims);
  countsFromCells(cells, static_cast<std::int32_t>(values.size()), t, theiler, jobs);
  std::vector<SeriesCurve> out;
  for (const CountingJob& job : jobs) {
    SeriesCurve curve;
    curve.ndim = job.m;
    curve.pairs = job.pairs;
    if (job.scale.formsBins())
      forEachCurveRow(job.counts, job.pairs, job.scale.rat, [&](const CurveRow& row) { curve.rows.push_back(row); });
    out.push_back(std::move(curve));
  }
  return out;
}

std::vector<SeriesCurve> CurveCounter::curves(std::span<const float> values, int t, std::span<const int> dims,
                                             CountProgress* progress) {
  return curves(values, t, dims, 0, progress);
}

std::vector<SeriesCurve> CurveCounter::curves(std::span<const float> values, int t, std::span<const int> dims,
                                             int theiler, CountProgress* progress) {
  const std::int64_t passPairs = pairsOfPass(static_cast<std::int64_t>(values.size()), t, dims, theiler);
  if (progress != nullptr) {
    progress->pass.total = 0;
    progress->pass.done = 0;
    progress->passPairs = passPairs;
  }
  const std::vector<CountingJob> jobs = jobsOf(values, dims);
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
  const bool counted = counter_->countCells(seriesOf(values), t, jobs, theiler, share_, cells,
                                            progress != nullptr ? &progress->pass : nullptr);
  lastEnd_ = counted ? PassEnd::complete : PassEnd::cancelled;
  // Every participant reduces, whatever its own count did, so that none
  // waits for another in the reduction.
  if (reduce_ && !reduce_(cells) && counted) lastEnd_ = PassEnd::reductionFailed;
  if (progress != nullptr) {
    progress->passPairs = 0;
    if (lastEnd_ == PassEnd::complete) progress->pairsDone += passPairs;
  }
  if (lastEnd_ != PassEnd::complete) return {};
  return curvesFromCells(values, t, dims, theiler, cells);
}

}  // namespace corrsum::report
