// The published systems and two kinds of noise, analysed as a researcher
// would (20000 values, NDIM 1 to 10, 19 IAAFT surrogates), with the
// expectations the report must meet; prints one line per system and exits
// 1 when one is not met. Takes some minutes: it is run by hand or by a
// long CI job, not by the unit tests.
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "report/series_analysis.h"
#include "tests/reference_systems.h"

namespace {

using corrsum::report::SeriesAnalysis;

struct System {
  const char* name;
  std::function<std::vector<float>()> series;
  int delay;
  double published;  ///< NaN: noise, must not be low-dimensional
  double within;     ///< tolerance on D
  bool mustConverge;  ///< false: not converged, or with an error bar (+- 1 uncertainty) that covers `published`
};

}  // namespace

// Arguments: the series length (default 20000) and, optionally, the first
// and last system to run (0-based, in the table's order).
int main(int argc, char** argv) {
  const int length = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::size_t first = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 0;
  const std::size_t last = argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : 5;
  const double nan = std::nan("");
  const std::vector<System> systems = {
      {"Henon x", [&] { return corrsum::testing::henonX(length); }, 1, 1.21, 0.05, true},
      {"Lorenz x", [&] { return corrsum::testing::lorenzX(length); }, 3, 2.05, 0.1, true},
      {"Mackey-Glass 17", [&] { return corrsum::testing::mackeyGlass(length, 17); }, 3, 1.95, 0.12, true},
      {"Mackey-Glass 30", [&] { return corrsum::testing::mackeyGlass(length, 30); }, 3, 3.0, nan, false},
      {"AR(1) 0.99", [&] { return corrsum::testing::autoregressive(length); }, 1, nan, nan, false},
      {"white noise", [&] { return corrsum::testing::whiteNoise(length); }, 1, nan, nan, false},
  };
  corrsum::report::CurveEngine engine;
  bool allMet = true;
  std::printf("| system | D | uncertainty | converged | significant | surrogates' D | seconds (CPU) | met |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (std::size_t index = first; index <= last && index < systems.size(); ++index) {
    const System& s = systems[index];
    corrsum::report::SeriesOptions options;
    options.delay = s.delay;
    for (int m = 1; m <= 10; ++m) options.dims.push_back(m);
    options.surrogates = 19;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const SeriesAnalysis a = corrsum::report::analyseSeries(s.series(), options, engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const bool converged = a.convergence.converged();
    const double d = a.convergence.value.value_or(nan);
    const double u = a.convergence.uncertainty;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    int missing = 0;
    for (const auto& v : a.surrogates->statistics) {
      if (!v) {
        ++missing;
        continue;
      }
      lo = std::min(lo, *v);
      hi = std::max(hi, *v);
    }
    bool met = true;
    if (s.mustConverge) {
      met = converged && a.surrogates->significant && a.lowDimensional && std::fabs(d - s.published) <= s.within &&
            std::fabs(d - s.published) <= 3.0 * u;
    } else if (!std::isnan(s.published)) {
      met = !converged || std::fabs(d - s.published) <= u;
    } else {
      met = !a.lowDimensional;
    }
    for (const auto& c : a.curves) {
      if (c.estimate && std::fabs(c.estimate->dimension) < 0.05) met = false;
    }
    allMet = allMet && met;
    char range[96];
    if (lo <= hi) {
      std::snprintf(range, sizeof range, "%.2f to %.2f%s", lo, hi,
                    missing > 0 ? (", " + std::to_string(missing) + " without region").c_str() : "");
    } else {
      std::snprintf(range, sizeof range, "none with a region");
    }
    std::printf("| %s | %.3f | %.3f | %s | %s | %s | %.0f (%.0f) | %s |\n", s.name, d, u, converged ? "yes" : "no",
                a.surrogates->significant ? "yes" : "no", range, seconds, cpuSeconds, met ? "yes" : "NO");
    std::printf("|   verdict: %s |\n", a.verdict.c_str());
    std::fflush(stdout);
  }
  return allMet ? 0 : 1;
}
