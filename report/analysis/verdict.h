// The conclusion of an analysis with its reasons as data: which finding
// decided it, the numbers behind it and what would decide it when the data
// cannot. conclude() (series_analysis.h) makes it; each front end renders
// it in words with verdictText, naming its own options, so the analysis
// never advises an option its caller does not have.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/convergence.h"
#include "report/analysis/embedding_evidence.h"

namespace corrsum::report {

/// What the data can tell.
enum class Conclusion { lowDimensional, notLowDimensional, undetermined };

/// "low_dimensional", "not_low_dimensional" or "undetermined".
std::string conclusionName(Conclusion conclusion);

/// The level of the surrogate test; p <= 0.05 needs at least 19 surrogates.
inline constexpr double kSignificance = 0.05;

/// Whether a p-value is significant at kSignificance (with room for the
/// rounding of rank / (K + 1)): 1 / 20 is, 2 / 20 is not.
bool reachesSignificance(double pValue);

/// Whether a test against `count` surrogates can reach kSignificance at all:
/// its smallest p-value, 1 / (count + 1), does. 19 can, 18 cannot.
bool canReachSignificance(int count);

/// Which finding decided the conclusion (see conclude()).
enum class Reason {
  cancelled,            ///< undetermined: the count was cancelled
  notStationary,        ///< undetermined: the series drifts
  noiseAtEveryScale,    ///< not low-dimensional: the slopes rise with NDIM at every scale
  risesWithNdim,        ///< not low-dimensional: D rises with NDIM as fast as noise does
  likeLinearNoise,      ///< not low-dimensional: no common range, and over the fallback stretch an
                        ///< adequate test finds the data among the surrogates with a rising slope
  notConverged,         ///< undetermined: the curves do not converge (convergence.kind says how)
  notTested,            ///< undetermined: D converged, but no surrogates were run
  testWithoutValue,     ///< undetermined: the test has no value of the data
  testTooSmall,         ///< undetermined: too few surrogates to reach kSignificance
  belowSurrogates,      ///< low-dimensional: D significantly below the surrogates
  amongSurrogates,      ///< not low-dimensional: an adequate test finds D not below them
  atEckmannRuelleLimit, ///< undetermined: withheld, D near or above 2 log10 N
  takensDisagrees,      ///< undetermined: withheld, the maximum-likelihood estimate disagrees
};

/// What would decide an undetermined conclusion.
enum class Remedy {
  none,
  stationaryStretch,   ///< analyse a stationary stretch, or the increments
  moreDimensions,      ///< give more embedding dimensions
  lessNoise,           ///< more values or less noise would widen the range above the noise scale
  widerRange,          ///< more values would widen the usable range
  moreValues,          ///< more values would decide it
  higherDimensions,    ///< embedding dimensions beyond twice D
  settlePlateau,       ///< more values, a larger Theiler window or another delay
  runSurrogates,       ///< run the surrogate test (19 or more)
  moreSurrogates,      ///< run more surrogates
};

/// Without convergence, what the test over the fallback stretch found.
enum class FallbackFinding {
  none,         ///< no fallback test with a value
  below,        ///< the data lie significantly below the surrogates: not linear noise
  tooSmall,     ///< too few surrogates to reach kSignificance
  flatSlope,    ///< among them, with a mean slope that hardly rises with NDIM
};

/// The surrogate test's numbers as a verdict states them.
struct TestSummary {
  int count = 0;
  double data = 0.0;
  int rank = 0;
  double pValue = 1.0;
  bool significant = false;
  /// The surrogates' lowest and highest statistic; nothing when none has one.
  std::optional<double> lowest, highest;
  /// How many of those statistics are lower bounds of an unbounded slope.
  int lowerBounds = 0;
  /// The fallback stretch of ln r (when `fallback`) and the rise of the
  /// data's mean slope per dimension.
  bool fallback = false;
  std::optional<double> low, high;
  std::optional<double> rise;
};

/// What Cao's E2 says beside a conclusion: near 1 at every m (stochastic),
/// or departing from 1 most at m = `at`.
struct CaoSign {
  bool stochastic = false;
  double farthest = 0.0;
  int at = 0;
};

/// A conclusion, why, and what would decide it.
struct Judgement {
  Conclusion conclusion = Conclusion::undetermined;
  Reason reason = Reason::notConverged;
  Remedy remedy = Remedy::none;
  FallbackFinding fallback = FallbackFinding::none;
  /// The convergence the conclusion read (its D, the compared dimensions).
  ConvergenceVerdict convergence;
  /// The noise scale, when the series has one.
  std::optional<double> noiseLnR;
  /// The test, when it gave the data a value.
  std::optional<TestSummary> test;
  /// The findings in the analysis's words: the stationarity check's note
  /// (notStationary) and the common range's reason (noiseAtEveryScale).
  std::string stationarityNote;
  std::string rangeReason;
  /// The Theiler window the curves left out (for Remedy::settlePlateau).
  int theiler = 0;
  /// Evidence beside the slopes: the Takens-Theiler comparison when it
  /// disagrees with D, the Eckmann-Ruelle note when D is not below the
  /// limit, and Cao's E2 when computed.
  std::optional<TakensComparison> takensDisagreement;
  std::string eckmannRuelleNote;
  std::optional<CaoSign> cao;
  /// Whether any evidence was given (series mode); without it the sentence
  /// is the slopes' alone.
  bool withEvidence = false;

  bool lowDimensional() const { return conclusion == Conclusion::lowDimensional; }
};

/// How a front end names the options a verdict may advise: the Theiler
/// window and the number of surrogates, the count following the latter.
/// corrsum-report's are {"--theiler", "--surrogates "}; a front end with
/// keyword arguments might pass {"theiler=", "surrogates="}.
struct OptionNames {
  std::string_view theiler;
  std::string_view surrogates;
};

/// The verdict in words: "low-dimensional: ...", "not low-dimensional: ..."
/// or "undetermined: ...", saying why and, when the data cannot decide,
/// what would, with the options named by `names`. With evidence, a
/// conclusion the evidence withheld says why (the Eckmann-Ruelle limit; the
/// two estimates that disagree), and the sentence gains before its stop a
/// disagreement of the estimates, a D near the limit and what Cao's E2 says
/// ("; Cao's E2 stays near 1 at every m, as for stochastic data"). A
/// converged D untested against surrogates with {"--theiler", "--surrogates
/// "} ends "..., not tested against surrogates: run --surrogates 19 or more
/// to decide it."
std::string verdictText(const Judgement& judgement, const OptionNames& names);

}  // namespace corrsum::report
