#include "report/analysis/series_curves.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

#include "engine/close_pair_counter.h"
#include "engine/distance_cells.h"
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

bool hasGaps(std::span<const float> values) {
  return std::any_of(values.begin(), values.end(), [](float v) { return std::isnan(v); });
}

namespace {

// Whether each of the engine's vectors 1 .. L of dimension m is free of
// NaN, as valid[i - 1]: from the run of present values at stride t that
// starts at each position, counted backwards, so the whole is linear in
// the length whatever m.
std::vector<char> validityOf(std::span<const float> values, int m, int t) {
  const std::int64_t n = static_cast<std::int64_t>(values.size());
  const std::int64_t last = lastPairedVector(static_cast<std::int32_t>(n), m, t);
  std::vector<char> valid(static_cast<std::size_t>(std::max<std::int64_t>(last, 0)), 0);
  if (last <= 0) return valid;
  std::vector<std::int32_t> run(static_cast<std::size_t>(n), 0);
  for (std::int64_t p = n - 1; p >= 0; --p) {
    if (std::isnan(values[static_cast<std::size_t>(p)])) continue;
    run[static_cast<std::size_t>(p)] = 1 + (p + t < n ? std::min(run[static_cast<std::size_t>(p + t)], m) : 0);
  }
  for (std::int64_t i = 0; i < last; ++i) valid[static_cast<std::size_t>(i)] = run[static_cast<std::size_t>(i)] >= m;
  return valid;
}

}  // namespace

std::int64_t validVectors(std::span<const float> values, int m, int t) {
  const std::vector<char> valid = validityOf(values, m, t);
  return std::count(valid.begin(), valid.end(), char{1});
}

std::int64_t validPairs(std::span<const float> values, int m, int t, int theiler) {
  const std::vector<char> valid = validityOf(values, m, t);
  // Each valid i pairs with the valid j <= i - W - 1: the valid vectors
  // among the first i - W - 1, counted as i goes.
  std::int64_t pairs = 0, before = 0;
  const auto gap = static_cast<std::int64_t>(theiler) + 1;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(valid.size()); ++i) {
    if (i - gap >= 0) before += valid[static_cast<std::size_t>(i - gap)];
    if (valid[static_cast<std::size_t>(i)]) pairs += before;
  }
  return pairs;
}

std::optional<std::string> gapRefusal(std::span<const float> values, int m, int t, int theiler) {
  if (validPairs(values, m, t, theiler) > 0) return std::nullopt;
  return "the gaps leave no pair of delay vectors of NDIM " + std::to_string(m) +
         " free of missing values with T = " + std::to_string(t) +
         (theiler > 0 ? " more than the Theiler window of " + std::to_string(theiler) + " apart" : std::string()) +
         ": " + std::to_string(validVectors(values, m, t)) + " vectors avoid every gap; use a smaller NDIM or delay";
}

SeriesExtremes presentExtremes(std::span<const float> values) {
  const auto first = std::find_if(values.begin(), values.end(), [](float v) { return !std::isnan(v); });
  if (first == values.end()) return {};
  return extremesOf(values.subspan(static_cast<std::size_t>(first - values.begin())));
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

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One job per dimension, in the order of `dims`, with range flag 0, its
// bins ending at `scaleTop` where that lies within the series' extent. A
// series without spread forms no bins: its jobs get no cells and its curves
// stay empty, as the analysis then reports.
std::vector<CountingJob> jobsOf(std::span<const float> values, std::span<const int> dims,
                                double scaleTop = kInfinity) {
  const SeriesExtremes extremes = presentExtremes(values);
  const bool topped = std::isfinite(scaleTop) && scaleTop > 0.0;
  std::vector<CountingJob> jobs(dims.size());
  for (std::size_t i = 0; i < dims.size(); ++i) {
    jobs[i].m = dims[i];
    jobs[i].scale = prepareScale(extremes, dims[i], 0);
    if (topped && jobs[i].scale.formsBins()) {
      // A top so small that its square or Rat leaves float's range keeps
      // the series' own scale: the count still stops at r*.
      const DistanceScale finer = scaleUpTo(scaleTop);
      if (finer.formsBins() && finer.rMaximum > 0.0f && finer.rMaximum < jobs[i].scale.rMaximum) jobs[i].scale = finer;
    }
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

namespace {

// The largest sampled bin whose count takes only cells below `exactCells`:
// the count at bin S sums the cells up to cellOfScaled(S - 1), which rises
// with S, so the bins that qualify are those up to this one.
std::int32_t lastExactBin(std::int32_t exactCells) {
  std::int32_t last = 0;
  for (std::int32_t bin : samplingSchedule())
    if (bin > last && cellOfScaled(static_cast<double>(bin - 1)) < exactCells) last = bin;
  return last;
}

// The curves from the cells of a whole pass counted for `jobs` (their
// dimensions and scales; the counts are filled here); with a finite r2,
// each cut after its last row whose cells are all below
// exactCellsBelow(scale, r2).
std::vector<SeriesCurve> curvesOfCells(std::span<const float> values, int t, int theiler,
                                       std::vector<CountingJob> jobs, std::span<const std::int64_t> cells, double r2) {
  countsFromCells(cells, static_cast<std::int32_t>(values.size()), t, theiler, jobs);
  // The pairs that span a gap lie in the cell beyond the scale; C(r) is
  // normalised by the valid pairs alone.
  if (hasGaps(values)) {
    for (CountingJob& job : jobs) job.pairs = validPairs(values, job.m, t, theiler);
  }
  std::vector<SeriesCurve> out;
  for (const CountingJob& job : jobs) {
    SeriesCurve curve;
    curve.ndim = job.m;
    curve.pairs = job.pairs;
    if (job.scale.formsBins()) {
      const std::int32_t lastBin = std::isfinite(r2) ? lastExactBin(exactCellsBelow(job.scale, r2)) : INT32_MAX;
      forEachCurveRow(job.counts, job.pairs, job.scale.rat, [&](const CurveRow& row) { curve.rows.push_back(row); },
                      lastBin);
    }
    out.push_back(std::move(curve));
  }
  return out;
}

int smallestDimension(std::span<const CountingJob> jobs) {
  int m = INT32_MAX;
  for (const CountingJob& job : jobs) m = std::min(m, static_cast<int>(job.m));
  return m;
}

}  // namespace

std::vector<SeriesCurve> CurveCounter::curvesFromCells(std::span<const float> values, int t,
                                                      std::span<const int> dims, int theiler,
                                                      std::span<const std::int64_t> cells) {
  return curvesOfCells(values, t, theiler, jobsOf(values, dims), cells, kInfinity);
}

namespace {

// What a pass costs in pairs of the all-pairs count: `passPairs`, or, where
// the grid's cost model says it pays, its candidates weighed by that
// model. `grid` says which. The model is computed from the data alone, so
// every participant of a shared count makes the same choice.
std::int64_t costOfPass(const Series& series, int t, std::span<const CountingJob> jobs, int theiler, double r2,
                        std::int64_t passPairs, bool& grid) {
  grid = false;
  if (!std::isfinite(r2)) return passPairs;
  try {
    const ClosePairCost cost = closePairCost(series, t, jobs, theiler, r2);
    grid = cost.gridPays && cost.allPairsWork > 0.0;
    if (!grid) return passPairs;
    // The candidates in pairs of the full pass that would cost as much.
    return std::max<std::int64_t>(
        1, std::llround(static_cast<double>(cost.candidates) * kCandidateWork / cost.allPairsWork));
  } catch (const std::bad_alloc&) {
    grid = false;
    return passPairs;
  }
}

}  // namespace

std::int64_t CurveCounter::passCost(std::span<const float> values, int t, std::span<const int> dims, int theiler,
                                    double maxScale) {
  if (dims.empty() || t < 1) return 0;
  const std::vector<CountingJob> jobs = jobsOf(values, dims);
  const std::int64_t passPairs = pairsOfPass(static_cast<std::int64_t>(values.size()), t, dims, theiler);
  const double r2 = std::isfinite(maxScale) && maxScale > 0.0 ? maxScale * maxScale : kInfinity;
  bool grid = false;
  return costOfPass(seriesOf(values), t, jobs, theiler, r2, passPairs, grid);
}

bool CurveCounter::countPass(std::span<const float> values, int t, std::span<const CountingJob> jobs, int theiler,
                             double r2, std::span<std::int64_t> cells, CountProgress* progress) {
  const Series series = seriesOf(values);
  const int smallest = smallestDimension(jobs);
  const std::int64_t passPairs =
      jobs.empty() ? 0 : pairsOfCurve(static_cast<std::int64_t>(values.size()), smallest, t, theiler);
  bool grid = false;
  lastPassCost_ = costOfPass(series, t, jobs, theiler, r2, passPairs, grid);
  if (progress != nullptr) {
    progress->pass.total = 0;
    progress->pass.done = 0;
    progress->passPairs = lastPassCost_;
  }
  PassProgress* pass = progress != nullptr ? &progress->pass : nullptr;
  bool counted = false;
  bool countedByGrid = false;
  if (grid) {
    if (!closeCounter_) closeCounter_ = std::make_unique<ClosePairCounter>(counter_->threads());
    const CloseCountEnd end = closeCounter_->countCells(series, t, jobs, theiler, r2, cells, pass, share_);
    countedByGrid = end == CloseCountEnd::complete || end == CloseCountEnd::cancelled;
    counted = end == CloseCountEnd::complete;
    // The participants of a shared count split the grid's work otherwise
    // than the lags of a full count: one that fell back alone would add
    // cells of another split to the sum. Alone, the full count does.
    if (!countedByGrid && share_.parts > 1) throw std::bad_alloc();
  }
  if (!countedByGrid) {
    lastPassCost_ = passPairs;
    if (progress != nullptr) progress->passPairs = passPairs;
    counted = counter_->countCells(series, t, jobs, theiler, share_, cells, pass);
  }
  lastEnd_ = counted ? PassEnd::complete : PassEnd::cancelled;
  // Every participant reduces, whatever its own count did, so that none
  // waits for another in the reduction.
  if (reduce_ && !reduce_(cells) && counted) lastEnd_ = PassEnd::reductionFailed;
  if (progress != nullptr) {
    progress->passPairs = 0;
    if (lastEnd_ == PassEnd::complete) progress->pairsDone += lastPassCost_;
  }
  return lastEnd_ == PassEnd::complete;
}

std::vector<SeriesCurve> CurveCounter::curves(std::span<const float> values, int t, std::span<const int> dims,
                                             CountProgress* progress) {
  return curves(values, t, dims, 0, progress);
}

std::vector<SeriesCurve> CurveCounter::curves(std::span<const float> values, int t, std::span<const int> dims,
                                             int theiler, CountProgress* progress) {
  return curvesUpTo(values, t, dims, theiler, kInfinity, kInfinity, progress);
}

std::vector<SeriesCurve> CurveCounter::curvesUpTo(std::span<const float> values, int t, std::span<const int> dims,
                                                 int theiler, double maxScale, double scaleTop,
                                                 CountProgress* progress) {
  const double r2 = std::isfinite(maxScale) ? maxScale * maxScale : kInfinity;
  const std::vector<CountingJob> jobs = jobsOf(values, dims, scaleTop);
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
  lastCells_.reset();
  if (!countPass(values, t, jobs, theiler, r2, cells, progress)) return {};
  std::vector<SeriesCurve> out = curvesOfCells(values, t, theiler, jobs, cells, r2);
  keepCells(jobs, dims, std::move(cells), maxScale);
  return out;
}

void CurveCounter::keepCells(std::span<const CountingJob> jobs, std::span<const int> dims,
                             std::vector<std::int64_t> cells, double exactBelow) {
  PassCells kept;
  kept.dims.assign(dims.begin(), dims.end());
  for (const CountingJob& job : jobs) kept.rats.push_back(job.scale.formsBins() ? job.scale.rat : 0.0f);
  kept.cells = std::move(cells);
  kept.exactBelow = exactBelow;
  lastCells_ = std::move(kept);
}

std::optional<PassCells> CurveCounter::takeLastCells() {
  std::optional<PassCells> out = std::move(lastCells_);
  lastCells_.reset();
  return out;
}

std::vector<SeriesCurve> CurveCounter::curvesBelow(std::span<const float> values, int t, std::span<const int> dims,
                                                  int theiler, double maxScale, CountProgress* progress,
                                                  double scaleTop) {
  const bool bounded = maxScale > 0.0 && std::isfinite(maxScale);
  return curvesUpTo(values, t, dims, theiler, bounded ? maxScale : kInfinity, scaleTop, progress);
}

}  // namespace corrsum::report
