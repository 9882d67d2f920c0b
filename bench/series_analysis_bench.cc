// A whole series-mode analysis as a user runs it: 20000 values of the Henon
// map, NDIM 1 to 10, the four segments and 19 IAAFT surrogates, with every
// core; and the surrogates alone, to show what they cost.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "report/series_analysis.h"
#include "report/surrogates.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

void WholeSeriesAnalysis(benchmark::State& state) {
  const std::vector<float> series = testing::henonX(20000);
  SeriesOptions options;
  options.delay = 1;
  for (int m = 1; m <= 10; ++m) options.dims.push_back(m);
  options.surrogates = static_cast<int>(state.range(0));
  CurveEngine engine;
  for (auto _ : state) {
    const SeriesAnalysis a = analyseSeries(series, options, engine);
    benchmark::DoNotOptimize(a.lowDimensional);
  }
  state.counters["pairs"] = static_cast<double>(pairsToCount(20000, options));
}
BENCHMARK(WholeSeriesAnalysis)->Arg(19)->Arg(0)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void IaaftSurrogate(benchmark::State& state) {
  const std::vector<float> series = testing::henonX(20000);
  IaaftGenerator iaaft(series);
  std::mt19937_64 generator(1);
  int iterations = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(iaaft.next(generator));
    iterations += iaaft.lastIterations();
  }
  state.counters["iterations"] = benchmark::Counter(iterations, benchmark::Counter::kAvgIterations);
}
BENCHMARK(IaaftSurrogate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corrsum::report
