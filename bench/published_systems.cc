// The published systems, noise, and the measurements a researcher has
// (noisy, oversampled, short, drifting), analysed as a researcher would
// (NDIM 1 to 10, IAAFT surrogates), with what the report must say of each;
// prints one table row per case and exits 1 when one is not met. Takes
// some minutes: it is run by hand or by a long CI job, not by the unit
// tests.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/analysis/delay_choice.h"
#include "report/analysis/series_analysis.h"
#include "report/formats/report_table.h"
#include "tests/reference_systems.h"

namespace {

using corrsum::report::Conclusion;
using corrsum::report::SeriesAnalysis;
namespace t = corrsum::testing;

// What a case must give.
enum class Expect {
  published,        ///< low-dimensional, D within `within` of `value` and within 3 uncertainties
  notLow,           ///< not_low_dimensional
  neverNotLow,      ///< not not_low_dimensional; when converged, D within 3 uncertainties of `value`
  noFarConverged,   ///< no converged D more than 3 uncertainties from `value`
  nearOneOrNot,     ///< not not_low_dimensional; when low-dimensional D within 0.1 of `value`
  neverSignificant, ///< never significant, and no surrogate without a value when the data has one
  undeterminedNonStationary,  ///< never low-dimensional; the sentence names non-stationarity
  any,              ///< reported only
};

struct Case {
  const char* name;
  std::function<std::vector<float>()> series;
  int delay;
  std::optional<int> theiler;  ///< nothing: the default window
  int surrogates;
  Expect expect;
  double value;
  double within;
};

}  // namespace

namespace {

// A case of the validation with no hand-chosen settings: --delay auto, the
// default Theiler window, NDIM 1 to 10, 19 surrogates, as docs/report.md's
// table reports them.
struct AutomaticCase {
  const char* name;
  std::function<std::vector<float>()> series;
  /// The published D2 (0 for noise) and the delay and embedding dimension
  /// the literature gives (0: none, or none that applies).
  double published;
  int literatureDelay;
  int literatureDimension;
};

std::string orDash(const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); }

// Runs the cases [first, last] and prints the table; false when a published
// D lies beyond 3 uncertainties or noise is called low-dimensional.
bool validateAutomatically(std::size_t first, std::size_t last) {
  const int n = 20000;
  const std::vector<AutomaticCase> cases = {
      {"Henon x", [] { return t::henonX(n); }, 1.21, 1, 2},
      {"Lorenz x, every 0.01", [] { return t::lorenzX(n, 0.005, 2); }, 2.05, 0, 3},
      {"Rossler x, every 0.5", [] { return t::rosslerX(n); }, 1.9, 0, 3},
      {"Mackey-Glass 17", [] { return t::mackeyGlass(n, 17); }, 1.95, 0, 0},
      {"Ikeda x", [] { return t::ikedaX(n); }, 1.7, 1, 0},
      {"AR(1) 0.99", [] { return t::autoregressive(n); }, 0, 0, 0},
      {"white noise", [] { return t::whiteNoise(n); }, 0, 0, 0},
      {"power-law noise 1/f^0.9", [] { return t::powerLawNoise(n, 0.9); }, 0, 0, 0},
      {"power-law noise 1/f^1.5", [] { return t::powerLawNoise(n, 1.5); }, 0, 0, 0},
      {"random walk", [] { return t::randomWalk(n); }, 0, 0, 0},
  };
  corrsum::report::CurveCounter engine;
  bool allMet = true;
  std::printf("| series | T chosen (rule) | T lit. | Cao m | m lit. | E2 | GP D +- u | TT D [95 %%] | conclusion | p "
              "| seconds | met |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t index = first; index <= last && index < cases.size(); ++index) {
    const AutomaticCase& c = cases[index];
    const std::vector<float> series = c.series();
    const auto start = std::chrono::steady_clock::now();
    const corrsum::report::DelayChoice choice = corrsum::report::chooseDelay(series);
    if (!choice.delay) {
      // A refusal is no verdict on noise; a published system refused is a
      // failure. What the user who then gives --delay 1 is told follows.
      const bool met = c.published == 0.0;
      allMet = allMet && met;
      std::printf("| %s | refused | %s | - | %s | - | - | - | refused | - | - | %s |\n", c.name,
                  c.literatureDelay ? std::to_string(c.literatureDelay).c_str() : "-",
                  c.literatureDimension ? std::to_string(c.literatureDimension).c_str() : "-", met ? "yes" : "NO");
      std::printf("|   refusal: %s |\n", choice.reason.c_str());
    }
    corrsum::report::SeriesOptions options;
    options.delay = choice.delay.value_or(1);
    if (choice.delay) options.delayChoice = choice;
    options.dims = corrsum::report::Dimensions::between(1, 10);
    options.surrogates = 19;
    const SeriesAnalysis a = corrsum::report::analyseSeries(series, options, engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double d = a.convergence.value.value_or(std::nan(""));
    const double u = a.convergence.uncertainty;
    bool met = true;
    if (c.published > 0.0) {
      met = a.conclusion == Conclusion::lowDimensional && std::fabs(d - c.published) <= 3.0 * u;
    } else {
      met = a.conclusion != Conclusion::lowDimensional;
    }
    allMet = allMet && met;
    const auto& e = a.evidence;
    char gp[64] = "-", tt[96] = "-", p[32] = "-";
    if (a.convergence.value) std::snprintf(gp, sizeof gp, "%.3f +- %.3f", d, u);
    if (e.takensComparison) {
      std::snprintf(tt, sizeof tt, "%.3f [%.3f, %.3f]%s", e.takensComparison->dimension, e.takensComparison->low,
                    e.takensComparison->high, e.takensComparison->disagrees ? " disagrees" : "");
    } else if (!e.takens.empty() && !e.takens.back().estimate.refusal) {
      const auto& top = e.takens.back().estimate;
      std::snprintf(tt, sizeof tt, "%.3f [%.3f, %.3f] (NDIM %d)", top.dimension, top.low, top.high,
                    e.takens.back().ndim);
    }
    if (a.surrogates && a.surrogates->pValue) std::snprintf(p, sizeof p, "%.3f", *a.surrogates->pValue);
    const std::string rule = corrsum::report::delayRuleKey(e.delayChoice);
    const std::string e2 = !e.cao || e.cao->refusal ? "-" : e.cao->stochastic ? "near 1" : "departs";
    std::printf("| %s%s | %d (%s) | %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %s |\n", c.name,
                choice.delay ? "" : ", --delay 1 given", options.delay, rule.c_str(), c.literatureDelay ? std::to_string(c.literatureDelay).c_str() : "-",
                e.cao ? orDash(e.cao->dimension).c_str() : "-",
                c.literatureDimension ? std::to_string(c.literatureDimension).c_str() : "-", e2.c_str(), gp, tt,
                corrsum::report::conclusionName(a.conclusion).c_str(), p, seconds, met ? "yes" : "NO");
    std::printf("|   verdict: %s |\n", corrsum::report::verdictText(a.judgement, corrsum::report::kCommandLineNames).c_str());
    std::fflush(stdout);
  }
  return allMet;
}

}  // namespace

// Arguments: the first and last case to run (0-based, in the table's
// order; default all); with --auto first, the validation with the delay
// chosen from each series instead.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--auto") {
    const std::size_t first = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 0;
    const std::size_t last = argc > 3 ? static_cast<std::size_t>(std::atoi(argv[3])) : SIZE_MAX;
    return validateAutomatically(first, last) ? 0 : 1;
  }
  const int n = 20000;
  const std::vector<Case> cases = {
      {"Henon x", [] { return t::henonX(n); }, 1, std::nullopt, 19, Expect::published, 1.21, 0.05},
      {"Lorenz x", [] { return t::lorenzX(n); }, 3, std::nullopt, 19, Expect::published, 2.05, 0.1},
      {"Mackey-Glass 17", [] { return t::mackeyGlass(n, 17); }, 3, std::nullopt, 19, Expect::published, 1.95, 0.12},
      {"AR(1) 0.99", [] { return t::autoregressive(n); }, 1, std::nullopt, 19, Expect::notLow, 0, 0},
      {"white noise", [] { return t::whiteNoise(n); }, 1, std::nullopt, 19, Expect::notLow, 0, 0},
      {"Henon x, 5 % noise", [] { return t::withNoise(t::henonX(n), 0.05); }, 1, std::nullopt, 19,
       Expect::neverNotLow, 1.21, 0},
      {"Lorenz x, 10 % noise", [] { return t::withNoise(t::lorenzX(n), 0.10); }, 3, std::nullopt, 19,
       Expect::neverNotLow, 2.05, 0},
      {"Lorenz x every 0.001, T = 50", [] { return t::lorenzX(n, 0.001, 1); }, 50, std::nullopt, 19,
       Expect::noFarConverged, 2.05, 0},
      {"sine, 1 % noise", [] { return t::withNoise(t::sine(n, 100.0), 0.01); }, 25, std::nullopt, 19,
       Expect::nearOneOrNot, 1.0, 0},
      {"Henon x, --surrogates 1", [] { return t::henonX(n); }, 1, std::nullopt, 1, Expect::neverSignificant, 0, 0},
      {"Henon x, --surrogates 5", [] { return t::henonX(n); }, 1, std::nullopt, 5, Expect::neverSignificant, 0, 0},
      {"Henon x, 3000 values", [] { return t::henonX(3000); }, 1, std::nullopt, 19, Expect::neverNotLow, 1.21, 0},
      {"random walk, 3000 values", [] { return t::randomWalk(3000); }, 1, std::nullopt, 19,
       Expect::undeterminedNonStationary, 0, 0},
      {"logistic map, accumulation point", [] { return t::logisticAccumulation(n); }, 1, std::nullopt, 19,
       Expect::neverNotLow, 0.5, 0},
      {"Mackey-Glass 30", [] { return t::mackeyGlass(n, 30); }, 3, std::nullopt, 19, Expect::neverNotLow, 3.0, 0},
      {"Henon x, 1000 values", [] { return t::henonX(1000); }, 1, std::nullopt, 19, Expect::neverNotLow, 1.21, 0},
      {"Rossler x", [] { return t::rosslerX(n); }, 3, std::nullopt, 19, Expect::any, 1.9, 0},
      {"GARCH(1,1)", [] { return t::garch(n); }, 1, std::nullopt, 19, Expect::any, 0, 0},
  };
  const std::size_t first = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 0;
  const std::size_t last = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : cases.size() - 1;
  corrsum::report::CurveCounter engine;
  bool allMet = true;
  std::printf("| case | D | +- | noise ln r | range ln r | W | conclusion | p | seconds | met |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (std::size_t index = first; index <= last && index < cases.size(); ++index) {
    const Case& c = cases[index];
    corrsum::report::SeriesOptions options;
    options.delay = c.delay;
    options.theiler = c.theiler;
    options.dims = corrsum::report::Dimensions::between(1, 10);
    options.surrogates = c.surrogates;
    const std::vector<float> series = c.series();
    const auto start = std::chrono::steady_clock::now();
    const SeriesAnalysis a = corrsum::report::analyseSeries(series, options, engine);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool converged = a.convergence.converged();
    const double d = a.convergence.value.value_or(std::nan(""));
    const double u = a.convergence.uncertainty;
    const bool significant = a.surrogates && a.surrogates->significant;
    bool met = true;
    switch (c.expect) {
      case Expect::published:
        met = a.conclusion == Conclusion::lowDimensional && converged && significant &&
              std::fabs(d - c.value) <= c.within && std::fabs(d - c.value) <= 3.0 * u;
        break;
      case Expect::notLow:
        met = a.conclusion == Conclusion::notLowDimensional;
        break;
      case Expect::neverNotLow:
        met = a.conclusion != Conclusion::notLowDimensional &&
              (a.conclusion != Conclusion::lowDimensional || std::fabs(d - c.value) <= 3.0 * u);
        break;
      case Expect::noFarConverged:
        met = !converged || std::fabs(d - c.value) <= 3.0 * u;
        break;
      case Expect::nearOneOrNot:
        met = a.conclusion != Conclusion::notLowDimensional &&
              (a.conclusion != Conclusion::lowDimensional || std::fabs(d - c.value) <= 0.1);
        break;
      case Expect::neverSignificant:
        met = !significant;
        if (a.surrogates && a.surrogates->data) {
          for (const auto& s : a.surrogates->statistics) met = met && s.has_value();
        }
        break;
      case Expect::undeterminedNonStationary:
        met = a.conclusion != Conclusion::lowDimensional && corrsum::report::verdictText(a.judgement, corrsum::report::kCommandLineNames).find("stationar") != std::string::npos;
        break;
      case Expect::any:
        break;
    }
    for (const auto& curve : a.curves) {
      if (curve.estimate && std::fabs(curve.estimate->dimension) < 0.05) met = false;
    }
    allMet = allMet && met;
    char noise[32] = "none", range[48] = "none", p[32] = "-";
    if (a.range.noiseLnR) std::snprintf(noise, sizeof noise, "%.2f", *a.range.noiseLnR);
    if (a.range.low) std::snprintf(range, sizeof range, "%.2f .. %.2f", *a.range.low, *a.range.high);
    if (a.surrogates && a.surrogates->pValue) std::snprintf(p, sizeof p, "%.3f", *a.surrogates->pValue);
    std::printf("| %s | %.3f | %.3f | %s | %s | %d | %s | %s | %.0f | %s |\n", c.name, d, u, noise, range, a.theiler,
                corrsum::report::conclusionName(a.conclusion).c_str(), p, seconds, met ? "yes" : "NO");
    std::printf("|   verdict: %s |\n", corrsum::report::verdictText(a.judgement, corrsum::report::kCommandLineNames).c_str());
    std::fflush(stdout);
  }
  return allMet ? 0 : 1;
}
