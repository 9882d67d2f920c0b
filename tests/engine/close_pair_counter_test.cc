// The close pair counter against the all-pairs counter: every cell below
// the bound bit for bit the same, on series built to put many pairs on
// box edges, bin edges and the bound itself.
#include "engine/close_pair_counter.h"
#include "engine/kernel_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/distance_cells.h"
#include "engine/pair_counter.h"
#include "tests/reference_systems.h"

namespace corrsum {
namespace {

enum class Kind {
  henon,       // a thin attractor: crowded boxes next to empty ones
  noise,       // uniform white noise on [-1, 1]
  stretches,   // noise broken by runs of one value: boxes holding long runs
  integers,    // 0 .. 6: squared distances whole numbers, many equal to r2
  quantized,   // steps of 1/8: distances on few values, boxes edges hit exactly
  constant,    // one value: no spread, so no job forms bins
  withNaN,     // noise with NaN values: left out of the grid, their sums NaN
};

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::henon: return "henon";
    case Kind::noise: return "noise";
    case Kind::stretches: return "stretches";
    case Kind::integers: return "integers";
    case Kind::quantized: return "quantized";
    case Kind::constant: return "constant";
    case Kind::withNaN: return "withNaN";
  }
  return "?";
}

Series makeSeries(Kind kind, std::int32_t n, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> small(0, 6);
  const std::vector<float> henon = kind == Kind::henon ? testing::henonX(n) : std::vector<float>{};
  Series series(n);
  for (std::int32_t i = 1; i <= n; ++i) {
    float v = 0.0f;
    switch (kind) {
      case Kind::henon: v = henon[static_cast<std::size_t>(i - 1)]; break;
      case Kind::noise: v = unit(random); break;
      case Kind::stretches: v = (i / 40) % 3 == 1 ? 0.25f : unit(random); break;
      case Kind::integers: v = static_cast<float>(small(random)); break;
      case Kind::quantized: v = std::round(unit(random) * 8.0f) / 8.0f; break;
      case Kind::constant: v = 1.5f; break;
      case Kind::withNaN:
        v = i % 97 == 5 ? std::numeric_limits<float>::quiet_NaN() : unit(random);
        break;
    }
    series.values[static_cast<std::size_t>(i)] = v;
  }
  series.count = n;
  return series;
}

std::vector<CountingJob> jobsOf(const Series& series, const std::vector<std::int32_t>& dims) {
  const SeriesExtremes extremes =
      extremesOf(std::span<const float>(series.values).subspan(1, static_cast<std::size_t>(series.count)));
  std::vector<CountingJob> jobs;
  for (std::int32_t m : dims) jobs.push_back({m, prepareScale(extremes, m, 0)});
  return jobs;
}

std::vector<std::int32_t> dimsUpTo(std::int32_t top) {
  std::vector<std::int32_t> dims(static_cast<std::size_t>(top));
  std::iota(dims.begin(), dims.end(), 1);
  return dims;
}

// The range of the finite values, for bounds relative to it.
double squaredRange(const Series& series) {
  double low = 0.0, high = 0.0;
  bool any = false;
  for (std::int32_t i = 1; i <= series.count; ++i) {
    const double v = series.at(i);
    if (!std::isfinite(v)) continue;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  return (high - low) * (high - low);
}

struct Case {
  Kind kind;
  std::int32_t n;
  std::vector<std::int32_t> dims;
  std::int32_t t;
  std::int64_t theiler;
  int threads;
};

// Compares job by job: below exactCellsBelow equal, the boundary cell no
// more than the all-pairs count, every cell above it zero; every cell equal
// when `whole` says r2 lies beyond every pair.
void expectExactBelowBound(const std::vector<CountingJob>& jobs, const std::vector<std::int64_t>& all,
                           const std::vector<std::int64_t>& close, double r2, bool whole, const std::string& where) {
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const std::int32_t exact = whole ? kDistanceCells : exactCellsBelow(jobs[j].scale, r2);
    const std::int64_t* a = all.data() + cellCountsSize(j);
    const std::int64_t* c = close.data() + cellCountsSize(j);
    for (std::int32_t cell = 0; cell < kDistanceCells; ++cell) {
      if (cell < exact) {
        ASSERT_EQ(c[cell], a[cell]) << where << ", m " << jobs[j].m << ", cell " << cell << " (exact below " << exact
                                    << ")";
      } else if (cell == exact) {
        ASSERT_LE(c[cell], a[cell]) << where << ", m " << jobs[j].m << ", boundary cell " << cell;
      } else {
        ASSERT_EQ(c[cell], 0) << where << ", m " << jobs[j].m << ", cell " << cell << " beyond the bound";
      }
    }
  }
}

// Every case against the all-pairs counter at a tiny, a small and a medium
// bound, a bound that lands exactly on whole squared distances (integers:
// pairs at r2 itself must stay out), and one beyond every pair, where every
// cell must be equal.
TEST(ClosePairCounter, CellsBelowTheBoundEqualTheAllPairsCount) {
  const std::vector<Case> cases = {
      {Kind::henon, 1025, dimsUpTo(10), 1, 0, 2},
      {Kind::henon, 1024, {2}, 1, 5, 1},
      {Kind::henon, 1023, {3, 7}, 3, 1, 2},
      {Kind::henon, 3000, {1}, 17, 0, 2},
      {Kind::noise, 127, dimsUpTo(10), 1, 0, 1},
      {Kind::noise, 128, {1}, 3, 5, 2},
      {Kind::noise, 129, {2}, 17, 1, 2},
      {Kind::noise, 1024, {3, 7}, 1, 0, 2},
      {Kind::stretches, 1025, dimsUpTo(10), 3, 5, 2},
      {Kind::stretches, 1023, {1}, 1, 1, 1},
      {Kind::integers, 1024, dimsUpTo(10), 1, 0, 2},
      {Kind::integers, 129, {2}, 3, 0, 1},
      {Kind::quantized, 1025, {3, 7}, 17, 0, 2},
      {Kind::quantized, 1023, dimsUpTo(10), 1, 1, 2},
      {Kind::constant, 128, dimsUpTo(10), 1, 0, 2},
      {Kind::withNaN, 1024, dimsUpTo(10), 1, 0, 2},
      {Kind::withNaN, 1023, {1}, 3, 5, 1},
      // A window wider than most lags, and one past every lag.
      {Kind::noise, 1024, {2, 5}, 1, 900, 2},
      {Kind::henon, 300, {1, 2}, 1, 100000, 2},
      // Duplicated and unsorted jobs share levels; each gets its own cells.
      {Kind::henon, 1024, {7, 3, 7, 1}, 3, 0, 2},
  };
  FastPairCounter all(1);
  for (const Case& test : cases) {
    const Series series = makeSeries(test.kind, test.n);
    const std::vector<CountingJob> jobs = jobsOf(series, test.dims);
    std::vector<std::int64_t> expected(cellCountsSize(jobs.size()));
    ASSERT_TRUE(all.countCells(series, test.t, jobs, test.theiler, {}, expected));
    const double range2 = squaredRange(series);
    const double mMax = *std::max_element(test.dims.begin(), test.dims.end());
    struct Bound {
      double r2;
      bool whole;
    };
    std::vector<Bound> bounds = {{range2 * 1e-6, false}, {range2 * 0.004, false}, {range2 * 0.05, false},
                                 {range2 * (mMax + 1.0), true}};
    if (test.kind == Kind::integers) bounds.insert(bounds.end(), {{1.0, false}, {4.0, false}, {9.0, false}});
    // NaN and infinite pairs land in the beyond-scale cell in both, but the
    // close count never bins them: all cells but that one.
    if (test.kind == Kind::withNaN) bounds.back().whole = false;
    ClosePairCounter close(test.threads);
    // Every kernel this processor runs checks the candidates (the counter
    // takes the one CORRSUM_KERNEL names).
    for (const InstructionSet set : supportedInstructionSets())
    for (const Bound& bound : bounds) {
      ::setenv(kKernelVariable, std::string(settingOf(set)).c_str(), 1);
      const std::string where = std::string(nameOf(test.kind)) + " n " + std::to_string(test.n) + " T " +
                                std::to_string(test.t) + " W " + std::to_string(test.theiler) + " r2 " +
                                std::to_string(bound.r2) + " kernel " + std::string(nameOf(set));
      std::vector<std::int64_t> cells(cellCountsSize(jobs.size()), -1);
      PassProgress progress;
      ASSERT_EQ(close.countCells(series, test.t, jobs, test.theiler, bound.r2, cells, &progress),
                CloseCountEnd::complete)
          << where;
      EXPECT_EQ(progress.done.load(), progress.total.load()) << where;
      expectExactBelowBound(jobs, expected, cells, bound.r2, bound.whole, where);
      if (test.kind == Kind::withNaN && bound.r2 > range2 * mMax) {
        for (std::size_t j = 0; j < jobs.size(); ++j)
          EXPECT_EQ(exactCellsBelow(jobs[j].scale, bound.r2), kBeyondScaleCell) << where;
      }
    }
  }
  ::unsetenv(kKernelVariable);
}

// Shares of one count add up to the whole count; the cost says how many
// candidates the count checks, and a bound beyond every pair checks them
// all.
TEST(ClosePairCounter, SharesSumToTheWholeCountAndTheCostCountsTheCandidates) {
  const Series series = makeSeries(Kind::henon, 4000);
  const std::vector<CountingJob> jobs = jobsOf(series, dimsUpTo(6));
  const double r2 = 0.01;
  ClosePairCounter counter(2);
  std::vector<std::int64_t> whole(cellCountsSize(jobs.size()));
  ASSERT_EQ(counter.countCells(series, 1, jobs, 3, r2, whole), CloseCountEnd::complete);
  const ClosePairCost cost = closePairCost(series, 1, jobs, 3, r2);
  EXPECT_EQ(cost.candidates, counter.lastCandidates());
  EXPECT_EQ(cost.pairs, pairsOf(lastPairedVector(4000, 1, 1), 3));
  EXPECT_GT(counter.lastClosePairs(), 0);
  EXPECT_LT(cost.share, 0.2);
  EXPECT_TRUE(cost.gridPays);

  std::vector<std::int64_t> sum(whole.size(), 0);
  std::int64_t candidates = 0;
  for (int share = 0; share < 3; ++share) {
    std::vector<std::int64_t> part(whole.size());
    ASSERT_EQ(counter.countCells(series, 1, jobs, 3, r2, part, nullptr, {share, 3}), CloseCountEnd::complete);
    candidates += counter.lastCandidates();
    for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += part[c];
  }
  EXPECT_EQ(sum, whole);
  EXPECT_EQ(candidates, cost.candidates);

  // Beyond every pair, m = 2 alone: one box, every pair a candidate.
  const std::vector<CountingJob> two = jobsOf(series, {2});
  const ClosePairCost everything = closePairCost(series, 1, two, 0, 100.0);
  EXPECT_EQ(everything.candidates, pairsOf(lastPairedVector(4000, 2, 1)));
  EXPECT_EQ(everything.share, 1.0);
  EXPECT_FALSE(everything.gridPays);
}

TEST(ClosePairCounter, ExactCellsFollowTheScaledBound) {
  DistanceScale scale;
  scale.rat = 500000.0f;
  EXPECT_EQ(exactCellsBelow(scale, 0.01), 1400);  // the header's example: bin 5000
  EXPECT_EQ(exactCellsBelow(scale, 0.0), 0);
  EXPECT_EQ(exactCellsBelow(scale, -1.0), 0);
  EXPECT_EQ(exactCellsBelow(scale, std::nan("")), 0);
  EXPECT_EQ(exactCellsBelow(scale, 1e9), kBeyondScaleCell);
  scale.rat = std::numeric_limits<float>::infinity();
  EXPECT_EQ(exactCellsBelow(scale, 0.01), kDistanceCells);
}

TEST(ClosePairCounter, RefusesInvalidArgumentsWithZeroCells) {
  const Series series = makeSeries(Kind::noise, 300);
  std::vector<CountingJob> jobs = jobsOf(series, {2, 3});
  ClosePairCounter counter(2);
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()), 5);
  EXPECT_EQ(counter.countCells(series, 0, jobs, 0, 0.1, cells), CloseCountEnd::invalid);
  EXPECT_EQ(cells, std::vector<std::int64_t>(cells.size(), 0));
  EXPECT_EQ(counter.countCells(series, 1, jobs, 0, std::nan(""), cells), CloseCountEnd::invalid);
  EXPECT_EQ(counter.countCells(series, 1, jobs, 0, 0.1, cells, nullptr, {2, 2}), CloseCountEnd::invalid);
  std::vector<std::int64_t> tooFew(cells.size() - 1);
  EXPECT_EQ(counter.countCells(series, 1, jobs, 0, 0.1, tooFew), CloseCountEnd::invalid);
  jobs[1].m = 0;
  std::fill(cells.begin(), cells.end(), 5);
  EXPECT_EQ(counter.countCells(series, 1, jobs, 0, 0.1, cells), CloseCountEnd::invalid);
  EXPECT_EQ(cells, std::vector<std::int64_t>(cells.size(), 0));
  EXPECT_EQ(closePairCost(series, 1, jobs, 0, 0.1).candidates, 0);
  // No pair is closer than 0: complete, nothing counted.
  jobs[1].m = 3;
  EXPECT_EQ(counter.countCells(series, 1, jobs, 0, 0.0, cells), CloseCountEnd::complete);
  EXPECT_EQ(cells, std::vector<std::int64_t>(cells.size(), 0));
}

// A count cancelled from another thread stops long before it would have
// finished, says so and leaves zero cells; the counter counts fully again
// once the flag is cleared.
TEST(ClosePairCounter, CancelledCountStopsPromptlyAndSaysSo) {
  const Series series = makeSeries(Kind::noise, 30000, 13);
  const std::vector<CountingJob> jobs = jobsOf(series, dimsUpTo(10));
  for (int threads : {1, 2}) {
    ClosePairCounter counter(threads);
    PassProgress progress;
    std::thread canceller([&] {
      while (progress.done.load() == 0) std::this_thread::yield();
      progress.cancel = true;
    });
    std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
    // A bound beyond every pair: the grid checks them all, a long count.
    EXPECT_EQ(counter.countCells(series, 1, jobs, 0, 1000.0, cells, &progress), CloseCountEnd::cancelled);
    canceller.join();
    EXPECT_LT(progress.done.load(), progress.total.load() / 2) << threads << " threads";
    EXPECT_EQ(cells, std::vector<std::int64_t>(cells.size(), 0));

    const Series shortSeries = makeSeries(Kind::noise, 200, 3);
    EXPECT_EQ(counter.countCells(shortSeries, 1, jobs, 0, 0.1, cells, &progress), CloseCountEnd::cancelled);
    progress.cancel = false;
    EXPECT_EQ(counter.countCells(shortSeries, 1, jobs, 0, 0.1, cells, &progress), CloseCountEnd::complete);
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_GT(progress.total.load(), 0u);
  }
}

}  // namespace
}  // namespace corrsum
