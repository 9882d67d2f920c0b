// The delay of the embedding, chosen from the series: the first minimum of
// the auto mutual information (Fraser and Swinney 1986), else the first lag
// where the autocorrelation falls below 1/e; a series that does not
// decorrelate within the lags looked at is refused, in words.
//
// Worked example: sin(2 pi t / 40) for t = 0 .. 3999, 16 boxes, delays up
// to 400. I(0) = 2.592 nats (the entropy of the binned sine); I falls as
// the pairs (x(t), x(t + tau)) open from the diagonal towards a circle,
// reaches 1.433 at tau = 6 and stays within 0.01 of it up to tau = 14 (the
// circle at P/4 = 10 crosses no more boxes than the ellipses around it),
// then climbs back to 2.558 at tau = 20, where the pairs fold onto the
// anti-diagonal. tau = 6 is the least I within 6 +- 3, and the climb far
// exceeds the tolerance 0.040; the bottom within the tolerance of I(6) runs
// from 6 to 14, so the delay is its middle, 10 = P/4, by the mutual-
// information rule.
//
// Box estimators stay coarse on signals without noise: a sine of a whole
// period P takes only P values, and their few points in the B x B table
// make I jump as they cross box edges (with P = 100, a dip at 14). Measured
// signals carry noise, which smooths this; with 2 % noise the delay lies
// within 15 % of P/4 for P from 20 to 250.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corrsum::report {

/// The default number of equal-width boxes per coordinate of the mutual
/// information: 16 as in common practice (TISEAN's `mutual`). A fixed count
/// rather than one that grows with N (Sturges, Freedman-Diaconis): the
/// first minimum's place is what is read, and a count fixed over every tau
/// gives every I(tau) the same bias, (B - 1)^2 / (2 n) nats for n pairs,
/// so the bias moves no minimum. Short series take fewer boxes (see
/// delayBoxes) so that the B^2 joint boxes hold about 4 pairs each.
inline constexpr int kDefaultDelayBoxes = 16;
/// The pairs per joint box below which the box count is reduced.
inline constexpr int kPairsPerJointBox = 4;
/// The largest delay looked at: min(N / 10, kLongestDelay). A tenth of the
/// series keeps nine tenths of the pairs at every tau (the curve's values
/// stay comparable), and 500 samples is already far more than any sensible
/// embedding delay (a flow sampled 100 times per turn first decorrelates at
/// some 25); longer lags only cost time.
inline constexpr int kLongestDelay = 500;
/// Fewer values give no curve worth reading (a tenth of them is under 2).
inline constexpr int kShortestDelaySeries = 20;
/// Besides its statistical floor (see DelayChoice::tolerance), a minimum
/// must rise after it by this share of I(0), the binned marginal entropy:
/// wiggles of a few thousandths of a nat on a long, slowly falling curve
/// are no structure.
inline constexpr double kRelativeMinimumRise = 0.01;

/// Which rule chose the delay.
enum class DelayRule { mutualInformation, autocorrelation, none };

/// "mutual information", "autocorrelation" or "none".
std::string delayRuleName(DelayRule rule);

struct DelayOptions {
  /// The largest delay looked at; 0: min(N / 10, kLongestDelay).
  int maxDelay = 0;
  /// Boxes per coordinate; 0: delayBoxes(N).
  int boxes = 0;
  /// NaN values are missing (gaps) rather than refused: I and the
  /// autocorrelation then read only the lag pairs of present values, and N
  /// in the rules above counts the present values.
  bool gaps = false;
};

struct DelayChoice {
  /// The chosen delay, at least 1; nothing when neither rule finds one
  /// (`reason` says why).
  std::optional<int> delay;
  DelayRule rule = DelayRule::none;
  /// I(tau) in nats for tau = 0 .. maxDelay (empty when the series was
  /// refused before it was computed).
  std::vector<double> information;
  /// The first lag 1 .. maxDelay with autocorrelation below 1/e, when any
  /// (see firstLagBelowInverseE).
  std::optional<int> autocorrelationLag;
  int maxDelay = 0;
  int boxes = 0;
  /// How far I must rise after a minimum for it to count: the larger of
  /// kRelativeMinimumRise I(0) and the bias plus three standard deviations
  /// of I for independent values, ((B - 1)^2 + 3 sqrt(2) (B - 1)) / (2 n),
  /// n = N - maxDelay (2 n I is then chi-square with (B - 1)^2 degrees of
  /// freedom), the level noise wiggles seldom reach.
  double tolerance = 0.0;
  /// What was chosen and why, or why nothing was, in words: "the first
  /// minimum of the mutual information, at 10 (1.433 nats)", "the mutual
  /// information has no minimum up to 400; the autocorrelation falls below
  /// 1/e at 1", "the series does not decorrelate within 500 lags: ...".
  std::string reason;
};

/// The boxes per coordinate for a series of `count` values:
/// kDefaultDelayBoxes, fewer for short series so that the B^2 joint boxes
/// hold about kPairsPerJointBox pairs, at least 2: floor(sqrt(count / 4))
/// capped at 16; 1024 values or more take 16, 400 take 10.
int delayBoxes(std::size_t count);

/// I(tau) in nats for tau = 0 .. maxDelay from equal-width boxes over
/// [min, max] of the whole series, box(v) = min(B - 1, floor(B (v - min) /
/// (max - min))): for each tau the N - tau pairs (x(t), x(t + tau)) fill a
/// B x B table, and I = sum p_ij ln(p_ij / (p_i p_j)) with the marginals
/// p_i, p_j of that same table (so I >= 0). The same estimator for every
/// tau. Needs a series with spread and maxDelay < N. NaN values are
/// missing: the pairs with one are left out of each table.
std::vector<double> mutualInformation(std::span<const float> values, int maxDelay, int boxes);

/// A minimum must be the least I within kMinimumWindowShare of its own lag
/// on either side, at least kMinimumWindowLags: a delay matters only to
/// within a good part of itself (embeddings with T and 1.5 T unfold a set
/// about equally well), so dips narrower than that are wiggles, not the
/// minimum. Equal-width boxes make such wiggles on smooth signals: the thin
/// band of pairs of a sine crosses box edges as it widens with tau, a dip
/// every P / 50 or so, while a flow's first minimum (Lorenz x sampled every
/// 0.01 at 17) is the least I over far more than half its lag around it.
inline constexpr double kMinimumWindowShare = 0.5;
inline constexpr int kMinimumWindowLags = 2;

/// The half-width of the window around `tau`: max(kMinimumWindowLags,
/// floor(kMinimumWindowShare tau)); 2 up to tau = 5, 50 at tau = 100.
int minimumWindow(int tau);

/// The first minimum of `information`: the first tau >= 1 with
/// I(tau) < I(tau - 1) that is the least I (ties allowed) over
/// [tau - h, tau + h], h = minimumWindow(tau), which must lie within the
/// curve, and that is followed by a rise of more than `tolerance`: the
/// largest I after tau, before I first falls below I(tau) again, exceeds
/// I(tau) + tolerance. Its place is then the middle (rounded down) of the
/// bottom: the run of lags around tau whose I stays within `tolerance` of
/// I(tau), so that a flat bottom is read at its centre, not its edge.
/// Nothing when there is none.
/// {2, 1, 0.5, 0.52, 0.9, 0.9, 0.9, 0.9} with tolerance 0.05 gives 2 (the
/// bottom 0.5, 0.52 spans lags 2 and 3); with 0.5, nothing (no rise beyond
/// it).
std::optional<int> firstMinimum(std::span<const double> information, double tolerance);

/// Chooses the delay of `values` (finite): the first minimum of I
/// (firstMinimum with DelayChoice::tolerance); else, when I has none up to
/// maxDelay, the first lag where the autocorrelation falls below 1/e. A
/// series whose autocorrelation stays above 1/e up to maxDelay has not
/// decorrelated within the lags looked at and is refused, minimum of I or
/// not: a drifting series has so few independent stretches that I wiggles
/// far beyond the tolerance, and a dip of it is no delay (a Gaussian random
/// walk of 4000 values dips at 132). White noise has no minimum (I is
/// at its floor from tau = 1) and gets 1 from the autocorrelation.
/// Fewer than kShortestDelaySeries values, values without spread and a
/// maxDelay outside 1 .. N - 1 are refused as well.
DelayChoice chooseDelay(std::span<const float> values, const DelayOptions& options = {});

}  // namespace corrsum::report
