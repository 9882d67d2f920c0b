// A whole series-mode analysis as a user runs it: 20000 values of the Henon
// map, NDIM 1 to 10, the four segments and 19 IAAFT surrogates, with every
// core; and the surrogates alone, to show what they cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "report/analysis/local_slopes.h"
#include "report/analysis/scaling_region.h"
#include "report/analysis/series_analysis.h"
#include "report/analysis/surrogates.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

void WholeSeriesAnalysis(benchmark::State& state) {
  const std::vector<float> series = testing::henonX(20000);
  SeriesOptions options;
  options.delay = 1;
  options.dims = Dimensions::between(1, 10);
  options.surrogates = static_cast<int>(state.range(0));
  CurveCounter engine;
  for (auto _ : state) {
    const SeriesAnalysis a = analyseSeries(series, options, engine);
    benchmark::DoNotOptimize(a.lowDimensional);
  }
  state.counters["pairs"] = static_cast<double>(pairsToCount(20000, options));
}
BENCHMARK(WholeSeriesAnalysis)->Arg(19)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The targets of long records side by side: range(0) the series (0 Henon,
// 1 white noise), range(1) its length, range(2) the maximum scale in
// thousandths (0: none); NDIM 1 to 10, 19 surrogates, every core. The
// label gives the conclusion, so that a faster run that concluded
// otherwise shows at once.
void LongRecordAnalysis(benchmark::State& state) {
  const int length = static_cast<int>(state.range(1));
  const std::vector<float> series = state.range(0) == 0 ? testing::henonX(length) : testing::whiteNoise(length);
  SeriesOptions options;
  options.delay = 1;
  options.dims = Dimensions::between(1, 10);
  if (state.range(2) > 0) options.maxScale = static_cast<double>(state.range(2)) / 1000.0;
  // range(3) 1: every pass counted over every scale, as the figure needs
  // them: the all-pairs count that the restricted passes are weighed against.
  options.surrogateCurvesInFull = state.range(3) == 1;
  CurveCounter engine;
  SeriesAnalysis a;
  for (auto _ : state) {
    a = analyseSeries(series, options, engine);
    benchmark::DoNotOptimize(a.lowDimensional);
  }
  state.SetLabel(std::string(state.range(0) == 0 ? "Henon" : "white noise") + ", " + conclusionName(a.conclusion));
}
// The table of long records: Henon 2e4 and 1e5 values over every scale,
// 1e5 with --max-scale 0.4 and 0.05, 1e6 with --max-scale 0.05 (minutes),
// and white noise of 1e5 values beside the same analysis with every pass
// counted whole (the last argument 1).
BENCHMARK(LongRecordAnalysis)
    ->Args({0, 20000, 0, 0})
    ->Args({0, 20000, 0, 1})
    ->Args({0, 20000, 400, 0})
    ->Args({0, 100000, 0, 0})
    ->Args({0, 100000, 400, 0})
    ->Args({0, 100000, 50, 0})
    ->Args({0, 1000000, 50, 0})
    ->Args({1, 100000, 0, 0})
    ->Args({1, 100000, 0, 1})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// One surrogate of state.range(0) values of the Henon map, a new index each
// time; "iterations" is the mean number of IAAFT rounds it took.
void IaaftSurrogate(benchmark::State& state) {
  const std::vector<float> series = testing::henonX(static_cast<int>(state.range(0)));
  const IaaftGenerator iaaft(series);
  std::uint64_t index = 0;
  int rounds = 0;
  for (auto _ : state) {
    int iterations = 0;
    benchmark::DoNotOptimize(iaaft.surrogate(1, index++, &iterations));
    rounds += iterations;
  }
  state.counters["iterations"] = benchmark::Counter(rounds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(IaaftSurrogate)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 19 surrogates of the test, of 10^5 values of the Henon map, drawn on
// state.range(0) threads: what the test's drawing costs before it counts.
void IaaftTestSurrogates(benchmark::State& state) {
  const std::vector<float> series = testing::henonX(100000);
  const IaaftGenerator iaaft(series);
  std::vector<std::uint64_t> indices(kDefaultSurrogates);
  for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = k;
  for (auto _ : state) benchmark::DoNotOptimize(iaaft.surrogates(1, indices, static_cast<int>(state.range(0))));
}
BENCHMARK(IaaftTestSurrogates)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The region search over a curve of state.range(0) rows whose local slopes
// wander (a random walk about 2): linear in the rows, so ten times the rows
// take about ten times as long.
void ScalingRegionSearch(benchmark::State& state) {
  const std::size_t rows = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 generator(5);
  std::vector<CurvePoint> points(rows);
  std::vector<double> slopes(rows);
  double slope = 2.0;
  for (std::size_t i = 0; i < rows; ++i) {
    slope = std::max(0.5, slope + (static_cast<double>(generator() % 2001) - 1000.0) * 1e-5);
    slopes[i] = slope;
    points[i].lnR = -20.0 + 20.0 * static_cast<double>(i) / static_cast<double>(rows);
    points[i].lnC = i == 0 ? -40.0 : points[i - 1].lnC + slope * (20.0 / static_cast<double>(rows));
  }
  for (CurvePoint& p : points) p.lnC -= points.back().lnC + 1.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(findScalingRegion(points, slopes, kDefaultSlopeWindow, 1e30, RegionOptions{}));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ScalingRegionSearch)->Arg(100000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace corrsum::report
