// The embedding's analysis pieces on long series: Cao's method on 100000
// values for d = 1 .. 10 (eleven exact k-d tree searches of every point,
// E up to d = 11), on a flow, a map and noise (the tree's worst case: noise
// fills every dimension, so each search visits many leaves), and the
// delay's mutual-information curve up to its longest delay.
#include <benchmark/benchmark.h>

#include <vector>

#include "report/analysis/cao.h"
#include "report/analysis/delay_choice.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

std::vector<float> seriesOf(int which, int count) {
  switch (which) {
    case 0:
      return testing::lorenzX(count);
    case 1:
      return testing::henonX(count);
    default:
      return testing::whiteNoise(count);
  }
}

void CaoMethod(benchmark::State& state) {
  const std::vector<float> series = seriesOf(static_cast<int>(state.range(0)), 100000);
  CaoOptions options;
  options.maxDimension = 10;
  options.delay = state.range(0) == 0 ? 3 : 1;  // Lorenz x every 0.055: its mutual-information delay
  options.threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const CaoResult result = caoEmbedding(series, options);
    benchmark::DoNotOptimize(result.e.data());
  }
  state.SetLabel(state.range(0) == 0 ? "Lorenz x" : state.range(0) == 1 ? "Henon x" : "white noise");
}
BENCHMARK(CaoMethod)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"series", "threads"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

void DelayChoiceCurve(benchmark::State& state) {
  const std::vector<float> series = testing::lorenzX(100000, 0.005, 2);
  for (auto _ : state) {
    const DelayChoice choice = chooseDelay(series);
    benchmark::DoNotOptimize(choice.information.data());
  }
}
BENCHMARK(DelayChoiceCurve)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corrsum::report
