/*
 * Gathers what an analysis weighs beside the slopes. gatherEvidence runs Cao's method, which it
 * refuses for a series with NaN gaps. takensOverRange reads Takens-Theiler estimates from the data
 * pass's cells over the common range, compareTakens sets their mean against the converged D, and
 * eckmannRuelleOf checks a D against the count of present values. Takens needs the cells and both
 * ends of the range. The comparison needs a converged value, while the limit check needs only a
 * value.
 */
#include "report/analysis/embedding_evidence.h"

#include <algorithm>
#include <cmath>

#include "engine/distance_cells.h"
#include "report/analysis/number_text.h"
#include "report/analysis/series_curves.h"

namespace corrsum::report {

CaoResult caoOfRun(std::span<const float> values, int delay, int maxDimension, int theiler, int threads) {
  CaoOptions options;
  options.delay = delay;
  options.maxDimension = maxDimension;
  options.theiler = theiler;
  options.threads = threads;
  return caoEmbedding(values, options);
}

std::vector<TakensAtDimension> takensOverRange(const PassCells& cells, std::span<const int> compared,
                                               double lnLow, double lnHigh, long long length, int delay,
                                               std::span<const float> gapped) {
  std::vector<TakensAtDimension> out;
  const double rMax = std::exp(lnHigh);
  for (int m : compared) {
    TakensAtDimension at;
    at.ndim = m;
    // The cells hold kDistanceCells entries per dimension in the order of cells.dims, so index i
    // owns entries i*kDistanceCells .. (i+1)*kDistanceCells - 1. A dimension that is absent, or
    // whose block runs past the end, is refused.
    const auto found = std::find(cells.dims.begin(), cells.dims.end(), m);
    const auto index = static_cast<std::size_t>(found - cells.dims.begin());
    if (found == cells.dims.end() || cells.cells.size() < (index + 1) * static_cast<std::size_t>(kDistanceCells)) {
      at.estimate.refusal = "the data pass holds no cells of NDIM " + std::to_string(m);
    } else if (!(cells.rats[index] > 0.0f) || !std::isfinite(cells.rats[index])) {
      at.estimate.refusal = "NDIM " + std::to_string(m) + " forms no distance cells";
    } else if (!(rMax <= cells.exactBelow)) {
      at.estimate.refusal = "the data pass counted the pairs only below r = " + fixedText(cells.exactBelow, 6);
    } else {
      const float rat = cells.rats[index];
      // rMin is raised to kTakensFineCells / sqrt(Rat), so with Rat = 10000 no r below 0.1 is
      // read.
      const double rMin = std::max(std::exp(lnLow), kTakensFineCells / std::sqrt(static_cast<double>(rat)));
      // Without gaps the vector count is length - (m - 1) * delay - 1, so 1000 values at m = 3 and
      // delay 2 give 995. The count is held to at least 1 below.
      const double vectors = gapped.empty() ? static_cast<double>(length) - static_cast<double>(m - 1) * delay - 1.0
                                            : static_cast<double>(validVectors(gapped, m, delay));
      at.estimate = takensFromCells(
          std::span<const std::int64_t>(cells.cells).subspan(index * static_cast<std::size_t>(kDistanceCells),
                                                              static_cast<std::size_t>(kDistanceCells)),
          rat, std::max(vectors, 1.0), rMin, rMax);
    }
    out.push_back(std::move(at));
  }
  return out;
}

std::optional<TakensComparison> compareTakens(const ConvergenceVerdict& convergence,
                                              std::span<const TakensAtDimension> takens) {
  // There is nothing to compare unless the slopes converged to a value.
  if (!convergence.converged() || !convergence.value) return std::nullopt;
  TakensComparison c;
  for (const TakensAtDimension& t : takens) {
    // Refused dimensions neither add to the sums nor count in the mean.
    if (t.estimate.refusal) continue;
    c.dimension += t.estimate.dimension;
    // Each interval is widened to its cell bounds before its ends are summed, and all three sums
    // are then divided by the count.
    c.low += std::min(t.estimate.low, t.estimate.boundLow);
    c.high += std::max(t.estimate.high, t.estimate.boundHigh);
    ++c.dimensions;
  }
  if (c.dimensions == 0) return std::nullopt;
  c.dimension /= c.dimensions;
  c.low /= c.dimensions;
  c.high /= c.dimensions;
  const double gpLow = *convergence.value - convergence.uncertainty;
  const double gpHigh = *convergence.value + convergence.uncertainty;
  // Disagreement means no overlap, and touching ends agree. D_GP = 1.2 +- 0.05 against [1.3, 1.4]
  // disagrees, since 1.25 < 1.3.
  c.disagrees = gpHigh < c.low || c.high < gpLow;
  return c;
}

std::optional<EckmannRuelleCheck> eckmannRuelleOf(const ConvergenceVerdict& convergence, long long length) {
  // A NaN or negative D, or fewer than two values, gives nothing; the negated test is what refuses
  // NaN.
  if (!convergence.value || length < 2 || !(*convergence.value >= 0.0)) return std::nullopt;
  return checkEckmannRuelle(*convergence.value, static_cast<double>(length));
}

EmbeddingEvidence gatherEvidence(std::span<const float> values, int delay, std::span<const int> dims, int theiler,
                                 int threads, const std::optional<DelayChoice>& delayChoice, const PassCells* cells,
                                 const CommonRange& range, const ConvergenceVerdict& convergence) {
  EmbeddingEvidence evidence;
  evidence.delayChoice = delayChoice;
  // hasGaps decides both whether Cao is refused and whether Takens counts valid vectors.
  const bool gaps = hasGaps(values);
  if (!dims.empty()) {
    if (gaps) {
      // Its nearest neighbours and their one step further need a series
      // without gaps; rather no E1, E2 than ones from vectors that span one.
      CaoResult refused;
      refused.delay = delay;
      refused.refusal = "Cao's method is not computed for a series with gaps (missing values)";
      evidence.cao = std::move(refused);
    } else {
      // back() is the largest dimension when dims comes sorted, as a Dimensions does.
      evidence.cao = caoOfRun(values, delay, dims.back(), theiler, threads);
    }
  }
  if (cells != nullptr && range.low && range.high) {
    const std::vector<int> compared = topDimensions(dims);
    // The series is passed as gapped only when it has gaps; otherwise the closed-form vector count
    // is used.
    evidence.takens = takensOverRange(*cells, compared, *range.low, *range.high,
                                      static_cast<long long>(values.size()), delay, gaps ? values : std::span<const float>());
  }
  evidence.takensComparison = compareTakens(convergence, evidence.takens);
  // The limit counts only non-NaN values, so 1000 values with 10 NaN are checked against 2 log10
  // 990.
  const auto present = static_cast<long long>(
      std::count_if(values.begin(), values.end(), [](float v) { return !std::isnan(v); }));
  evidence.eckmannRuelle = eckmannRuelleOf(convergence, present);
  return evidence;
}

std::string delayRuleKey(const std::optional<DelayChoice>& choice) {
  // No choice means the delay was given.
  if (!choice) return "given";
  switch (choice->rule) {
    case DelayRule::mutualInformation:
      return "mutual_information";
    case DelayRule::autocorrelation:
      return "autocorrelation";
    // none falls through to the return after the switch.
    case DelayRule::none:
      break;
  }
  return "none";
}

}  // namespace corrsum::report
