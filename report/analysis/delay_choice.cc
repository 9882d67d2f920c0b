/*
 * Chooses an embedding delay for a series. chooseDelay first checks the series: how many values it
 * has, whether they are finite, whether they have any spread, and whether the delay and box counts
 * lie in range. It then computes the binned mutual-information curve, derives a tolerance from
 * that curve's statistical floor, and asks firstMinimum for the first minimum the tolerance
 * accepts. The autocorrelation lag is both the fallback and a gate: without it the series is
 * refused even when a minimum exists. Every outcome, chosen or refused, goes into a DelayChoice
 * along with its reason in words.
 */
#include "report/analysis/delay_choice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report/analysis/number_text.h"
#include "report/analysis/series_checks.h"

namespace corrsum::report {

namespace {

// A value as a refusal quotes it: nine significant digits, which read back
// as the same float.
std::string valueText(float value) {
  char buffer[32];
  // %.9g prints enough digits that two distinct floats in a refusal message never print alike.
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  return buffer;
}

}  // namespace

std::string delayRuleName(DelayRule rule) {
  switch (rule) {
    case DelayRule::mutualInformation:
      return "mutual information";
    case DelayRule::autocorrelation:
      return "autocorrelation";
    // DelayRule::none, and any value outside the enum, fall through to the "none" after the
    // switch.
    case DelayRule::none:
      break;
  }
  return "none";
}

int delayBoxes(std::size_t count) {
  // The cast truncates, so 400 values give sqrt(100) = 10 boxes and 50 values give sqrt(12.5) ->
  // 3, while the clamp keeps the count between 2 and 16.
  const auto root = static_cast<int>(std::sqrt(static_cast<double>(count) / kPairsPerJointBox));
  return std::clamp(root, 2, kDefaultDelayBoxes);
}

std::vector<double> mutualInformation(std::span<const float> values, int maxDelay, int boxes) {
  const std::size_t n = values.size();
  float lowest = INFINITY, highest = -INFINITY;
  for (float v : values) {
    if (std::isnan(v)) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // Callers have already ensured highest > lowest, so width is positive. The widening to double
  // keeps the subtraction exact for float input.
  const double low = lowest, width = static_cast<double>(highest) - low;
  const auto b = static_cast<std::size_t>(boxes);
  // A missing value's box: no box of a table (boxes <= 65535), and its
  // pairs are left out.
  constexpr std::uint16_t kMissing = 65535;
  std::vector<std::uint16_t> box(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(values[i])) {
      box[i] = kMissing;
      continue;
    }
    const double scaled = std::floor(static_cast<double>(boxes) * (values[i] - low) / width);
    // The maximum value scales to exactly boxes, one past the last box, and the min folds it into
    // box boxes - 1.
    box[i] = static_cast<std::uint16_t>(std::min(scaled, static_cast<double>(boxes - 1)));
  }
  std::vector<double> information;
  std::vector<std::int64_t> joint(b * b), left(b), right(b);
  for (int tau = 0; tau <= maxDelay; ++tau) {
    std::fill(joint.begin(), joint.end(), 0);
    std::fill(left.begin(), left.end(), 0);
    std::fill(right.begin(), right.end(), 0);
    // This needs maxDelay < n, which chooseDelay enforces; otherwise the unsigned subtraction
    // would wrap around.
    const std::size_t lagPairs = n - static_cast<std::size_t>(tau);
    std::size_t pairs = 0;
    for (std::size_t t = 0; t < lagPairs; ++t) {
      const std::size_t i = box[t], j = box[t + static_cast<std::size_t>(tau)];
      if (i == kMissing || j == kMissing) continue;
      ++pairs;
      ++joint[i * b + j];
      ++left[i];
      ++right[j];
    }
    // sum p_ij ln(p_ij / (p_i p_j)) = sum (c_ij / n) ln(c_ij n / (c_i c_j)).
    const auto total = static_cast<double>(pairs);
    // If every lag pair has a gap, no table exists, and I(tau) is recorded as 0 so that the curve
    // keeps one entry per lag.
    if (pairs == 0) {
      information.push_back(0.0);
      continue;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < b; ++i)
      for (std::size_t j = 0; j < b; ++j) {
        const auto c = static_cast<double>(joint[i * b + j]);
        if (c > 0.0) sum += c * std::log(c * total / (static_cast<double>(left[i]) * static_cast<double>(right[j])));
      }
    information.push_back(std::max(0.0, sum / total));
  }
  return information;
}

// The cast floors the product, so tau = 7 gives max(2, 3) = 3.
int minimumWindow(int tau) { return std::max(kMinimumWindowLags, static_cast<int>(kMinimumWindowShare * tau)); }

std::optional<int> firstMinimum(std::span<const double> information, double tolerance) {
  const auto last = static_cast<int>(information.size()) - 1;
  const auto at = [&](int tau) { return information[static_cast<std::size_t>(tau)]; };
  // The loop stops once the window to the right of tau would run past the last lag, so every
  // candidate's window lies fully inside the curve.
  for (int tau = 1; tau + minimumWindow(tau) <= last; ++tau) {
    const double here = at(tau);
    // A minimum must be strictly below its predecessor, which keeps the flat start of a plateau
    // from counting as a fall.
    if (!(here < at(tau - 1))) continue;
    const int h = minimumWindow(tau);
    bool least = true;
    // The left end is clipped at lag 0. Ties with here keep least true, so a flat bottom still
    // qualifies.
    for (int s = std::max(0, tau - h); s <= tau + h && least; ++s) least = here <= at(s);
    if (!least) continue;
    double highest = here;
    // The scan stops at the first lag below I(tau), so only the rise before the next descent
    // counts.
    for (int s = tau + 1; s <= last && at(s) >= here; ++s) highest = std::max(highest, at(s));
    if (!(highest > here + tolerance)) continue;
    // The middle of the bottom: the run of lags around tau within the
    // tolerance of I(tau).
    int from = tau, to = tau;
    while (from > 1 && at(from - 1) <= here + tolerance) --from;
    while (to < last && at(to + 1) <= here + tolerance) ++to;
    // If the bottom runs from 6 to 14, the result is 10; an even span rounds down.
    return (from + to) / 2;
  }
  return std::nullopt;
}

DelayChoice chooseDelay(std::span<const float> values, const DelayOptions& options) {
  DelayChoice choice;
  // With gaps allowed, the counts that size the choice are of the present
  // values; the lags stay those of the series' own index.
  const std::size_t length = values.size();
  // Without gaps, NaN is not counted as missing here, so the finiteness check below refuses it.
  const auto missing = static_cast<std::size_t>(
      options.gaps ? std::count_if(values.begin(), values.end(), [](float v) { return std::isnan(v); }) : 0);
  const std::size_t n = length - missing;
  if (n < static_cast<std::size_t>(kShortestDelaySeries)) {
    choice.reason = std::to_string(n) + (missing > 0 ? " present" : "") + " values are too few to choose a delay (at least " +
                    std::to_string(kShortestDelaySeries) + ")";
    return choice;
  }
  for (std::size_t i = 0; i < length; ++i)
    if (!std::isfinite(values[i]) && !(options.gaps && std::isnan(values[i]))) {
      choice.reason = "value " + std::to_string(i + 1) + " is not a finite number";
      return choice;
    }
  float lowest = INFINITY, highest = -INFINITY;
  for (float v : values) {
    if (std::isnan(v)) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  if (!(static_cast<double>(highest) - lowest > 0.0)) {
    choice.reason = "the series has no spread: all " + std::to_string(n) + (missing > 0 ? " present" : "") +
                    " values are " + valueText(lowest);
    return choice;
  }
  // For 4000 present values the automatic cap is 400; from 5000 values onward it stays at
  // kLongestDelay = 500.
  const int automatic = std::min(static_cast<int>(std::min<std::size_t>(n / 10, kLongestDelay)), kLongestDelay);
  choice.maxDelay = options.maxDelay > 0 ? options.maxDelay : automatic;
  // The range is checked against the present count n, not the series length.
  if (choice.maxDelay < 1 || static_cast<std::size_t>(choice.maxDelay) >= n) {
    choice.reason = "the largest delay " + std::to_string(choice.maxDelay) + " must lie between 1 and " +
                    std::to_string(n - 1) + " for " + std::to_string(n) + " values";
    return choice;
  }
  choice.boxes = options.boxes > 0 ? options.boxes : delayBoxes(n);
  if (choice.boxes < 2 || choice.boxes > 65535) {
    choice.reason = "the number of boxes " + std::to_string(choice.boxes) + " must lie between 2 and 65535";
    return choice;
  }
  choice.information = mutualInformation(values, choice.maxDelay, choice.boxes);
  const double dof = static_cast<double>(choice.boxes - 1);
  const double pairs = static_cast<double>(n - static_cast<std::size_t>(choice.maxDelay));
  // For 16 boxes and 4000 values with maxDelay 400: dof = 15, pairs = 3600, and (225 + 63.6) /
  // 7200 ≈ 0.040, unless 1 % of I(0) is larger.
  choice.tolerance = std::max(kRelativeMinimumRise * choice.information[0],
                              (dof * dof + 3.0 * std::sqrt(2.0) * dof) / (2.0 * pairs));
  choice.autocorrelationLag = firstLagBelowInverseE(values, choice.maxDelay);
  const std::string upTo = std::to_string(choice.maxDelay);
  const std::optional<int> minimum = firstMinimum(choice.information, choice.tolerance);
  if (!choice.autocorrelationLag) {
    choice.reason = "the series does not decorrelate within " + upTo +
                    " lags: the autocorrelation stays above 1/e" +
                    (minimum ? " (the minimum of the mutual information at " + std::to_string(*minimum) +
                                   " is then a wiggle of a drifting series, not structure)"
                             : std::string(" and the mutual information has no minimum")) +
                    "; a drifting or strongly oversampled series needs differencing, a coarser sampling or a "
                    "delay given by hand";
  } else if (minimum) {
    choice.delay = *minimum;
    choice.rule = DelayRule::mutualInformation;
    choice.reason = "the first minimum of the mutual information, at " + std::to_string(*minimum) + " (" +
                    fixedText(choice.information[static_cast<std::size_t>(*minimum)]) + " nats)";
  } else {
    choice.delay = *choice.autocorrelationLag;
    choice.rule = DelayRule::autocorrelation;
    choice.reason = "the mutual information has no minimum up to " + upTo +
                    "; the autocorrelation falls below 1/e at " + std::to_string(*choice.autocorrelationLag);
  }
  return choice;
}

}  // namespace corrsum::report
