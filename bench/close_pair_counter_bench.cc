// The close pair counter against the all-pairs count of the same cells:
// NDIM 1 .. 10 in one pass, on the Henon map and on white noise, at the
// bound r* where C(r*) of NDIM 10 is about 1e-2, the range of the scaling
// region that the segment and surrogate passes read. Both on every core.
// The counters give the candidates the grid checks and the pairs the
// all-pairs pass walks, so the time ratio reads against the share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/close_pair_counter.h"
#include "engine/fast_pair_counter.h"
#include "engine/pair_counter.h"

namespace corrsum {
namespace {

Series benchSeries(bool henon, std::int32_t n) {
  Series series(n);
  double x = 0.1, y = 0.0;
  for (int i = 0; i < 1000; ++i) {
    const double next = 1.0 - 1.4 * x * x + y;
    y = 0.3 * x;
    x = next;
  }
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (std::int32_t i = 1; i <= n; ++i) {
    const double next = 1.0 - 1.4 * x * x + y;
    y = 0.3 * x;
    x = next;
    series.values[static_cast<std::size_t>(i)] = henon ? static_cast<float>(x) : unit(random);
  }
  series.count = n;
  return series;
}

std::vector<CountingJob> tenDimensions(const Series& series) {
  const SeriesExtremes extremes =
      extremesOf(std::span<const float>(series.values).subspan(1, static_cast<std::size_t>(series.count)));
  std::vector<CountingJob> jobs;
  for (std::int32_t m = 1; m <= 10; ++m) jobs.push_back({m, prepareScale(extremes, m, 0)});
  return jobs;
}

// The squared distance below which about `fraction` of the pairs of NDIM m
// lie, from a million random pairs (summed as the counters sum).
double quantileOfPairs(const Series& series, std::int32_t m, double fraction) {
  const std::int64_t last = lastPairedVector(series.count, m, 1);
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::int64_t> pick(1, last);
  std::vector<double> sums;
  for (int s = 0; s < 1000000; ++s) {
    const std::int64_t i = pick(random), j = pick(random);
    if (i == j) continue;
    double sum = 0.0;
    for (std::int32_t k = 0; k < m; ++k) {
      const double d = static_cast<double>(series.at(i + k)) - static_cast<double>(series.at(j + k));
      sum = d * d + sum;
    }
    sums.push_back(sum);
  }
  const auto at = sums.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(sums.size()));
  std::nth_element(sums.begin(), at, sums.end());
  return *at;
}

// range(0): 1 for Henon, 0 for white noise; range(1): n; range(2): the
// bound as C(r*) of NDIM 10 = 10^-range(2).
void BM_CloseCounter(benchmark::State& state) {
  const Series series = benchSeries(state.range(0) != 0, static_cast<std::int32_t>(state.range(1)));
  const std::vector<CountingJob> jobs = tenDimensions(series);
  const double r2 = quantileOfPairs(series, 10, std::pow(10.0, -static_cast<double>(state.range(2))));
  ClosePairCounter counter;
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
  for (auto _ : state) {
    if (counter.countCells(series, 1, jobs, 0, r2, cells) != CloseCountEnd::complete)
      state.SkipWithError("the count failed");
    benchmark::DoNotOptimize(cells.data());
  }
  const ClosePairCost cost = closePairCost(series, 1, jobs, 0, r2);
  state.counters["r2"] = r2;
  state.counters["pairs"] = static_cast<double>(cost.pairs);
  state.counters["checked"] = static_cast<double>(counter.lastCandidates());
  state.counters["close"] = static_cast<double>(counter.lastClosePairs());
  state.counters["share"] = cost.share;
  state.SetLabel(std::string(state.range(0) != 0 ? "Henon" : "noise") + (cost.gridPays ? ", grid pays" : ", all pairs"));
}

void BM_AllPairsCells(benchmark::State& state) {
  const Series series = benchSeries(state.range(0) != 0, static_cast<std::int32_t>(state.range(1)));
  const std::vector<CountingJob> jobs = tenDimensions(series);
  FastPairCounter counter;
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()));
  for (auto _ : state) {
    counter.countCells(series, 1, jobs, 0, {}, cells);
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["pairs"] = static_cast<double>(pairsOf(lastPairedVector(series.count, 1, 1)));
  state.SetLabel(std::string(state.range(0) != 0 ? "Henon, " : "noise, ") +
                 std::string(nameOf(counter.instructionSet())));
}

void seriesArguments(benchmark::internal::Benchmark* b) {
  for (int henon : {1, 0})
    for (int n : {20000, 100000}) b->Args({henon, n});
}

// At C(r*) = 1e-2 of NDIM 10 r* is a large part of the range (a quarter of
// it for Henon): the grid then checks about every pair and the cost says
// so. Smaller bounds (1e-3, 1e-4) show where it pays.
void boundArguments(benchmark::internal::Benchmark* b) {
  for (int henon : {1, 0})
    for (int n : {20000, 100000})
      for (int exponent : {2, 3, 4}) b->Args({henon, n, exponent});
}

BENCHMARK(BM_CloseCounter)->Apply(boundArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AllPairsCells)->Apply(seriesArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corrsum
