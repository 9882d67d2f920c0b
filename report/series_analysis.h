// The whole analysis of a series: its curves, their estimates with errors
// from segments of the series, convergence, and the test against
// surrogates.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/convergence.h"
#include "report/dimension_estimate.h"
#include "report/series_curves.h"

namespace corrsum::report {

/// 19 surrogates: the data's value below all of them happens by chance
/// with probability 1 / 20, a one-sided test at 5 %.
inline constexpr int kDefaultSurrogates = 19;
/// Segments for the statistical error: four pieces of N / 4.
inline constexpr int kSegments = 4;

struct SeriesOptions {
  int delay = 1;
  std::vector<int> dims;
  int surrogates = kDefaultSurrogates;
  std::uint64_t seed = 1;
  AnalysisOptions analysis;
  /// When set, gives each surrogate in place of drawing it here: it is
  /// handed the draw (the next surrogate of the seeded generator) and
  /// returns the values to count. Processes that share the work draw on one
  /// of them and count its surrogates, whatever their own FFT plans give.
  std::function<std::vector<float>(const std::function<std::vector<float>()>& draw)> takeSurrogate;
};

/// The surrogate test: the statistic is the mean of D over the compared
/// (top) dimensions, formed for the data and every surrogate by the same
/// estimator with the same settings; it is +infinity (nothing) for a
/// series whose curves have no scaling region in one of those dimensions.
/// Significant when the data's statistic lies below every surrogate's.
struct SurrogateTest {
  int count = 0;
  std::optional<double> data;
  std::vector<std::optional<double>> statistics;
  bool significant = false;
  /// Per surrogate, per compared dimension (NDIM order): its local slopes,
  /// for the figure. Surrogates are counted in the compared dimensions only,
  /// all the statistic needs.
  std::vector<std::vector<CurveAnalysis>> curves;
};

struct SeriesAnalysis {
  long long length = 0;
  int delay = 1;
  /// The data's curves in increasing NDIM.
  std::vector<CurveAnalysis> curves;
  ConvergenceVerdict convergence;
  std::optional<SurrogateTest> surrogates;
  bool lowDimensional = false;
  /// One sentence: the result, or why the series is not low-dimensional.
  std::string verdict;
};

/// The statistic of the surrogate test for one set of curves (see
/// SurrogateTest) over the dimensions `compared`.
std::optional<double> surrogateStatistic(std::span<const CurveAnalysis> curves, std::span<const int> compared);

/// All pairs that analyseSeries counts for a series of `length` values,
/// for a progress display.
std::int64_t pairsToCount(long long length, const SeriesOptions& options);

/// Analyses `values` (at most CurveEngine's capacity). The surrogates are
/// drawn from one std::mt19937_64 seeded with options.seed, one after the
/// other, so the result depends on the seed only, never on the threads.
SeriesAnalysis analyseSeries(std::span<const float> values, const SeriesOptions& options, CurveEngine& engine,
                             CountProgress* progress = nullptr);

/// The overall verdict in words from the convergence and, when run, the
/// surrogate test.
std::string verdictSentence(const ConvergenceVerdict& convergence, const std::optional<SurrogateTest>& surrogates);

}  // namespace corrsum::report
