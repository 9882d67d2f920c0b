// The whole analysis of a series: its curves, their estimates with errors
// from segments of the series, convergence, and the test against
// surrogates.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "report/analysis/common_range.h"
#include "report/analysis/convergence.h"
#include "report/analysis/dimensions.h"
#include "report/analysis/dimension_estimate.h"
#include "report/analysis/embedding_evidence.h"
#include "report/analysis/series_checks.h"
#include "report/analysis/series_curves.h"
#include "report/analysis/verdict.h"
#include "report/outcome.h"

namespace corrsum::report {

/// 19 surrogates: the data's value below all of them happens by chance
/// with probability 1 / 20, a one-sided test at 5 %.
inline constexpr int kDefaultSurrogates = 19;
/// The surrogates' seed when none is given.
inline constexpr std::uint64_t kDefaultSeed = 1;
/// Segments for the statistical error: four pieces of N / 4.
inline constexpr int kSegments = 4;
/// Values of the surrogates one round of the test holds at once (256 MiB
/// of floats): all 19 of 10^6 values in one round, 6 of 10^7.
inline constexpr std::size_t kSurrogateRoundValues = std::size_t{1} << 26;

/// The stage of an analysis, set by the analysis as it moves on and read
/// by the display's thread.
struct AnalysisStage {
  enum Kind : int { kCurves = 0, kSegments = 1, kSurrogates = 2 };
  std::atomic<int> kind{kCurves};
  /// The segment or surrogate being counted, from 1, and how many there are.
  std::atomic<int> index{0};
  std::atomic<int> count{0};

  void set(Kind k, int i = 0, int n = 0) {
    index.store(i);
    count.store(n);
    kind.store(k);
  }
};

struct SeriesOptions {
  int delay = 1;
  /// Pairs of delay vectors whose indices differ by this or less are left
  /// out; nothing: defaultTheilerWindow of the series.
  std::optional<int> theiler;
  Dimensions dims;
  int surrogates = kDefaultSurrogates;
  std::uint64_t seed = kDefaultSeed;
  AnalysisOptions analysis;
  /// Threads that draw the surrogates (0: one per available core); the
  /// surrogates are the same for every count.
  int threads = 0;
  /// When set, gives the surrogates in place of drawing them here: it is
  /// handed the indices of the surrogates wanted next (a run of increasing
  /// indices) and the draw, which draws any of them on this process's
  /// threads, and returns the wanted surrogates in order (nothing when
  /// cancelled). Surrogate k depends on the seed and k alone
  /// (surrogateSeed), so processes that share the work may each draw some
  /// and hand them to the others.
  using SurrogateDraw = std::function<std::vector<std::vector<float>>(std::span<const std::uint64_t> indices)>;
  std::function<std::vector<std::vector<float>>(std::span<const std::uint64_t> indices, const SurrogateDraw& draw)>
      takeSurrogates;
  /// Count every surrogate's curves at every scale, for a figure of their
  /// local slopes. Otherwise each surrogate (and each segment) is counted
  /// only up to a little beyond the largest scale the test (the error bar)
  /// reads, through CurveCounter::curvesBelow, which gives the very same
  /// statistics (and errors) at a fraction of the cost; the surrogates'
  /// curves in SurrogateTest::curves then end there.
  bool surrogateCurvesInFull = false;
  /// Count pairs only up to this distance (the series' units), for records
  /// too long for an all-pairs count: every curve, the data's, the
  /// segments' and the surrogates', ends there, its bins spanning the
  /// distances up to it alone (CurveCounter::curvesBelow's scaleTop), and
  /// the analysis reads what was counted. Nothing: every scale.
  std::optional<double> maxScale;
  /// How --delay auto chose `delay`, for the report; nothing when the
  /// delay was given.
  std::optional<DelayChoice> delayChoice;
};

/// How far beyond the largest scale an analysis reads a restricted count
/// reaches: r* = 1.25 times that scale, so that the curve's next row above
/// it (the rows lie a few hundredths of ln r apart there) is counted too.
inline constexpr double kRestrictedScaleMargin = 1.25;

/// Where a curve without a pair as close as the test's stretch is read:
/// at kSparseReach times the stretch's top scale, inside what a count up
/// to kRestrictedScaleMargin times that scale holds (with a row or more
/// to spare), so that the surrogates of a low-dimensional series, sparse
/// at the bottom of its range, need not be counted at every scale.
inline constexpr double kSparseReach = 1.15;
static_assert(kSparseReach > 1.0 && kSparseReach < kRestrictedScaleMargin);

/// The surrogate test. The statistic is the mean over the compared (top)
/// dimensions of the slope of ln C across the data's common range [lo, hi]
/// of ln r, (ln C(hi) - ln C(lo)) / (hi - lo), formed the same way for the
/// data and every surrogate, so that each has a value whenever the data's
/// range exists: ln C is interpolated between a curve's points. A curve
/// with no pair as close as lo (the sparse bottom of a surrogate in a high
/// dimension) gets the lower bound of its mean slope from lo, where C is
/// below half a pair, up to the test's reach hi + ln kSparseReach (0 when
/// it has no pair as close as that either), rather than no value: its true
/// mean slope over [lo, hi] is unbounded (C(lo) = 0 where the data's holds
/// at least the region's minimum of pairs), so the surrogate ranks above
/// the data whatever its bound (SurrogateTest::lowerBounds). The statistic
/// reads no scale beyond the reach, so a count up to kRestrictedScaleMargin
/// times the stretch's top gives every surrogate's value exactly.
/// One-sided: the data's rank among the K + 1
/// values counts the surrogates at or below it, rank = 1 + that count, and
/// p = rank / (K + 1); significant when p <= kSignificance. With D = 1.2
/// against 19 surrogates all above: rank 1, p = 0.05, significant; against
/// 5: p = 1/6, never significant.
struct SurrogateTest {
  int count = 0;
  /// The stretch of ln r the statistic was formed over: the common range,
  /// or, without one, the fallback stretch (see fallbackTestRange).
  std::optional<double> low, high;
  /// True when [low, high] is the fallback stretch, not a common range: the
  /// statistic is then the mean slope of ln C there, not an estimate of D.
  bool fallback = false;
  /// With the fallback stretch: how much the data's mean slope of ln C over
  /// the whole usable stretch grows per added dimension (least squares over
  /// the compared dimensions). Linear noise's grows clearly; a nearly
  /// periodic series, whose surrogates stay nearly periodic, hardly grows,
  /// and the test then cannot tell low dimension from linear noise.
  std::optional<double> rise;
  std::optional<double> data;
  std::vector<std::optional<double>> statistics;
  /// Per surrogate: whether its statistic is only the lower bound of a
  /// mean slope that is unbounded (a compared curve without a pair as close
  /// as the stretch's bottom, see unboundedOver). Such a surrogate ranks
  /// above the data whatever its bound: its C at the bottom is 0, the
  /// data's is not.
  std::vector<bool> lowerBounds;
  int rank = 0;
  std::optional<double> pValue;
  bool significant = false;
  /// Per surrogate, per compared dimension (NDIM order): its local slopes,
  /// for the figure. Surrogates are counted in the compared dimensions only,
  /// all the statistic needs.
  std::vector<std::vector<CurveAnalysis>> curves;
};

/// Fills rank, pValue and significant of `test` from its data,
/// statistics and lowerBounds (see SurrogateTest; a surrogate without an
/// entry in lowerBounds is ranked by its value); a missing data value
/// leaves them unset.
void rankSurrogates(SurrogateTest& test);

struct SeriesAnalysis {
  long long length = 0;
  int delay = 1;
  /// The largest distance counted (SeriesOptions::maxScale), or nothing.
  std::optional<double> maxScale;
  /// Pairs of delay vectors whose indices differ by this or less are left
  /// out of every curve.
  int theiler = 0;
  /// The data's curves in increasing NDIM; the compared dimensions'
  /// estimates are read over the common range when there is one.
  std::vector<CurveAnalysis> curves;
  /// The noise scale and the common range of the compared dimensions.
  CommonRange range;
  ConvergenceVerdict convergence;
  std::optional<SurrogateTest> surrogates;
  StationarityCheck stationarity;
  /// The delay's choice, Cao's E1 and E2, the Takens-Theiler estimates and
  /// the Eckmann-Ruelle check (see embedding_evidence.h).
  EmbeddingEvidence evidence;
  /// The conclusion, why, and what would decide it when the data cannot
  /// (verdictText puts it in words).
  Judgement judgement;
  /// judgement.conclusion, and whether it is lowDimensional.
  Conclusion conclusion = Conclusion::undetermined;
  bool lowDimensional = false;
};

/// The statistic of the surrogate test for one set of curves (see
/// SurrogateTest) over the dimensions `compared` and ln r in [lo, hi];
/// nothing when a compared dimension has no curve or hi <= lo.
std::optional<double> surrogateStatistic(std::span<const CurveAnalysis> curves, std::span<const int> compared,
                                         double lo, double hi);

/// Whether the mean slope over [lo, hi] of `curves` is unbounded, so that
/// surrogateStatistic gives only a lower bound: a compared dimension's curve
/// has no pair as close as lo. Its C(lo) is then 0 and its ln C(lo) minus
/// infinity, whatever the bound reads higher up; a bound read up to where a
/// count up to --max-scale ends may even lie below the data's statistic,
/// which never makes the surrogate the data's equal.
bool unboundedOver(std::span<const CurveAnalysis> curves, std::span<const int> compared, double lo);

/// The stretch of ln r for the surrogate test when the compared
/// dimensions have no common range: the part of their usable stretch above
/// the noise scale when some is left, else the whole usable stretch; every
/// series has a value there (see SurrogateTest), so a linear stochastic
/// series can still be told apart from, or found alike to, its surrogates.
/// Nothing when there is a common range or no usable stretch. For example
/// usable -2 .. 1 with noise up to 0.5 gives 0.5 .. 1; with noise up to 1
/// (the top), -2 .. 1.
std::optional<std::pair<double, double>> fallbackTestRange(const CommonRange& range);

/// The checks every route makes before analyseSeries; gives the Theiler
/// window the analysis will use (options.theiler, or defaultTheilerWindow
/// of the series), or fails saying why the series cannot be analysed,
/// without a program's or a file's name ("the series has no spread: all
/// 2000 values are 1.5", "3 values are too few for NDIM 3 with T = 1 and a
/// Theiler window of 1"). In this order: some
/// values, a length the engine takes (CurveCounter::refusal), some spread
/// (not every value equal), a spread that single precision holds (max -
/// min finite), and at least one pair of delay vectors of the largest of
/// options.dims (at least one) at delay options.delay (at least 1) more
/// than the Theiler window apart. Values are finite or NaN: NaN marks a
/// missing value (a gap, see hasGaps), and with gaps the checks read the
/// present values and need a pair of valid vectors of the largest NDIM
/// (validPairs), else "the gaps leave no pair of delay vectors of NDIM 5
/// free of missing values with T = 1: 0 vectors avoid every gap; ...".
Outcome<int> checkSeries(std::span<const float> values, const SeriesOptions& options);

/// All pairs that analyseSeries counts for a series of `length` values,
/// for a progress display.
std::int64_t pairsToCount(long long length, const SeriesOptions& options);

/// What analyseSeries of `values` is planned to cost before it counts, in
/// pairs of the all-pairs count: pairsToCount, with every pass weighed as
/// the data's pass up to options.maxScale is (CurveCounter::passCost). The
/// scales the segments and surrogates need are known only once the data's
/// curves are, so without maxScale this is all pairs, which their
/// restricted passes then undercut: an upper bound, revised as the run
/// goes (CountProgress::plannedPairs).
std::int64_t plannedPairs(std::span<const float> values, const SeriesOptions& options);

/// Analyses `values` (at most CurveCounter's capacity). NaN values are
/// gaps: the curves count the valid vectors (see hasGaps), the segments
/// are cut by index as without gaps, the surrogates keep the gaps in place
/// (IaaftGenerator), the stationarity check and the Eckmann-Ruelle limit
/// read the present values, and Cao's method is refused. Surrogate k
/// (0-based) is IaaftGenerator::surrogate(options.seed, k), so the result
/// depends on the seed only, never on the threads or processes. They are
/// drawn in rounds on options.threads threads, as many per round as
/// kSurrogateRoundValues values hold (at least one per thread), and each
/// round is counted once drawn.
/// `stage`, when given, follows the stages for a progress display.
SeriesAnalysis analyseSeries(std::span<const float> values, const SeriesOptions& options, CurveCounter& engine,
                             CountProgress* progress = nullptr, AnalysisStage* stage = nullptr);

/// The conclusion from what the analysis found (see README), with the
/// finding that decided it (Judgement::reason), the numbers a verdict
/// states and what would decide it (Judgement::remedy): stationarity
/// first (a drifting series is undetermined), then slopes that rise with
/// NDIM at every scale (not low-dimensional), then convergence, then the
/// surrogate test (low-dimensional only at p <= kSignificance, which needs
/// 19 surrogates; not low-dimensional when an adequate test finds D not
/// below the surrogates). Without a common range the test over the
/// fallback stretch still decides one way: an adequate test that finds the
/// data not below the surrogates, with a mean slope that rises with NDIM by
/// more than kNoiseRise / 2 per dimension (SurrogateTest::rise), makes the
/// series not low-dimensional (its curves are those of linear stochastic
/// surrogates, which fill the embedding); below them, or with a mean slope
/// that does not rise (a noisy sine: its surrogates are as periodic as it
/// is), the series stays undetermined.
/// `stationarity` and `range` may be null (curve files).
/// `evidence` (null for curve files) may then only withhold a conclusion
/// that rests on the converged D: a D near or above the Eckmann-Ruelle limit
/// (EmbeddingEvidence::eckmannRuelle not below) makes any such conclusion
/// undetermined, and a low-dimensional one becomes undetermined where the
/// Takens-Theiler estimate disagrees with D (TakensComparison::disagrees).
/// Cao's E2 never changes it. `theiler` is the window the curves left out,
/// which an undetermined plateau may advise to widen.
Judgement conclude(const ConvergenceVerdict& convergence, const std::optional<SurrogateTest>& surrogates,
                   const StationarityCheck* stationarity, const CommonRange* range, int theiler,
                   const EmbeddingEvidence* evidence = nullptr);

}  // namespace corrsum::report
