/*
 * Measures how a series varies in time before its curves are read. The lag at which its
 * autocorrelation first drops below 1/e gives the default Theiler window, and ten equal segments'
 * means and variances give the stationarity check. The autocorrelation routines skip NaN gaps by
 * giving them a deviation of zero. defaultTheilerWindow falls back on the cap it hands
 * firstLagBelowInverseE when no lag qualifies. checkStationarity reads every value and fills a
 * StationarityCheck whose note states the finding in words.
 */
#include "report/analysis/series_checks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "report/analysis/number_text.h"

namespace corrsum::report {

namespace {

// Whether the deviations from the mean leave a positive sum of squares, as
// the autocorrelation needs.
bool hasSpread(std::span<const float> values) {
  double mean = 0.0;
  std::size_t present = 0;
  for (float v : values) {
    if (std::isnan(v)) continue;
    mean += v;
    ++present;
  }
  // Only reached with at least 3 present values, because defaultTheilerWindow returns before
  // calling this, so the divisor is positive.
  mean /= static_cast<double>(present);
  double variance = 0.0;
  for (float v : values) {
    if (!std::isnan(v)) variance += (v - mean) * (v - mean);
  }
  return variance > 0.0;
}

std::size_t presentCount(std::span<const float> values) {
  return static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](float v) { return !std::isnan(v); }));
}

}  // namespace

int theilerWindowOf(std::span<const float> values, std::optional<int> given) {
  return given ? *given : defaultTheilerWindow(values);
}

int defaultTheilerWindow(std::span<const float> values) {
  const std::size_t present = presentCount(values);
  // The cap counts present values only: 2000 values with 500 gaps give at most 150.
  const int largest = std::max(1, static_cast<int>(present / 10));
  if (present < 3) return 1;
  // When no lag falls below 1/e up to the cap, a series that varies gets the cap itself and one
  // without spread gets 1.
  return firstLagBelowInverseE(values, largest).value_or(hasSpread(values) ? largest : 1);
}

std::optional<int> firstLagBelowInverseE(std::span<const float> values, int maxLag) {
  const std::size_t n = values.size();
  const std::size_t present = presentCount(values);
  if (present < 3) return std::nullopt;
  double mean = 0.0;
  for (float v : values) {
    if (!std::isnan(v)) mean += v;
  }
  mean /= static_cast<double>(present);
  // A missing value's deviation is 0: every lag pair with one adds exactly
  // nothing, so the sums run over the pairs of present values alone.
  std::vector<double> x(n);
  double variance = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::isnan(values[i]) ? 0.0 : values[i] - mean;
    variance += x[i] * x[i];
  }
  if (!(variance > 0.0)) return std::nullopt;
  const double threshold = std::exp(-1.0);
  // A negative maxLag counts as 0 and no lag runs past n - 1, so the loop may not run at all and
  // give nothing.
  const int last = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(maxLag, 0)), n - 1));
  for (int lag = 1; lag <= last; ++lag) {
    double sum = 0.0;
    // Each lag's sum is divided by the lag-0 sum over all n values, not by its own shorter count
    // of pairs.
    for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < n; ++i) sum += x[i] * x[i + static_cast<std::size_t>(lag)];
    if (sum / variance < threshold) return lag;
  }
  return std::nullopt;
}

StationarityCheck checkStationarity(std::span<const float> values) {
  StationarityCheck check;
  const std::size_t n = values.size();
  if (n < 2 * kStationaritySegments) {
    check.note = "too short to check";
    return check;
  }
  double mean = 0.0;
  for (float v : values) mean += v;
  mean /= static_cast<double>(n);
  double total = 0.0;
  for (float v : values) total += (v - mean) * (v - mean);
  if (!(total > 0.0)) {
    check.note = "the series does not vary";
    return check;
  }
  // Values past 10 * piece (up to 9 of them) enter the overall mean and total but no segment: 25
  // values give segments of 2 covering the first 20.
  const std::size_t piece = n / kStationaritySegments;
  double between = 0.0, smallest = HUGE_VAL, largest = 0.0;
  for (int k = 0; k < kStationaritySegments; ++k) {
    const std::span<const float> s = values.subspan(static_cast<std::size_t>(k) * piece, piece);
    double m = 0.0;
    for (float v : s) m += v;
    m /= static_cast<double>(piece);
    double var = 0.0;
    for (float v : s) var += (v - m) * (v - m);
    var /= static_cast<double>(piece);
    // Weighting each segment's squared mean offset by its length keeps between at most total, so
    // meanDriftShare lies in 0 .. 1.
    between += static_cast<double>(piece) * (m - mean) * (m - mean);
    smallest = std::min(smallest, var);
    largest = std::max(largest, var);
  }
  check.meanDriftShare = between / total;
  // A segment with no variance makes the ratio infinite, which fails the check below and prints as
  // "beyond any".
  check.varianceRatio = smallest > 0.0 ? largest / smallest : HUGE_VAL;
  const double jump = static_cast<double>(values[n - 1]) - values[0];
  const double slopeJump = (static_cast<double>(values[n - 1]) - values[n - 2]) -
                           (static_cast<double>(values[1]) - values[0]);
  // endMismatch only goes into the note; it never sets ok.
  check.endMismatch = (jump * jump + slopeJump * slopeJump) / total;
  const std::string measured = "the means of " + std::to_string(kStationaritySegments) + " segments carry " +
                               fixedText(100.0 * check.meanDriftShare, 0) + " % of the variance, their variances differ by a factor " +
                               (std::isfinite(check.varianceRatio) ? fixedText(check.varianceRatio, 1) : std::string("beyond any")) +
                               ", the end points mismatch by " + fixedText(100.0 * check.endMismatch, 2) + " %";
  // Mean drift is tested first, so a series that fails both checks is reported as drifting in
  // mean.
  if (check.meanDriftShare > kMeanDriftShare) {
    check.ok = false;
    check.note = "not stationary: the mean drifts (" + measured + ")";
  } else if (!(check.varianceRatio <= kVarianceRatio)) {
    check.ok = false;
    check.note = "not stationary: the variance drifts (" + measured + ")";
  } else {
    check.note = "stationary as far as checked (" + measured + ")";
  }
  return check;
}

}  // namespace corrsum::report
