// What the report prints: the table of the dimensions with the verdict in
// words, or the same as one JSON object.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/analysis/convergence.h"
#include "report/analysis/dimension_estimate.h"
#include "report/analysis/series_analysis.h"

namespace corrsum::report {

/// corrsum-report's options, as its verdicts advise them ("run --surrogates
/// 19 or more"); another front end puts its own names in ReportContent.
inline constexpr OptionNames kCommandLineNames{"--theiler", "--surrogates "};

/// Everything a report states, in either mode. `curves` in increasing NDIM;
/// `files` holds each curve's file in curve-file mode (empty in series mode).
struct ReportContent {
  std::string title;  ///< "henon.tms: N = 5000, T = 1" or the curve files' line
  std::span<const CurveAnalysis> curves;
  std::span<const std::string> files;
  const ConvergenceVerdict* convergence = nullptr;
  const std::optional<SurrogateTest>* surrogates = nullptr;
  /// The conclusion with its reasons, rendered as the verdict with `names`.
  Judgement judgement;
  OptionNames names = kCommandLineNames;
  /// The noise scale and common range, and the stationarity check (series
  /// mode), or null.
  const CommonRange* range = nullptr;
  const StationarityCheck* stationarity = nullptr;
  /// The series length, delay and Theiler window behind the curves, when
  /// known.
  std::optional<long long> length;
  std::optional<int> delay;
  std::optional<int> theiler;
  /// The largest distance counted, when the pairs were counted only up to
  /// one (series mode with a maximum scale).
  std::optional<double> maxScale;
  /// Series mode: the delay's choice, Cao's method, the Takens-Theiler
  /// estimates and the Eckmann-Ruelle check; null for curve files.
  const EmbeddingEvidence* evidence = nullptr;
};

/// The content of a series analysis's report under `title`, its verdict
/// naming the options by `names`.
ReportContent seriesReportContent(const SeriesAnalysis& analysis, std::string title,
                                  const OptionNames& names = kCommandLineNames);

/// The note of one dimension in words: why it has no region, or the
/// makeup of its uncertainty and whether its local slopes drift.
std::string dimensionNote(const CurveAnalysis& curve);

/// The table: the title, a header, one row per dimension in NDIM order
/// ("   2   -4.150 ..  -0.052  2.81e-03 .. 4.02e-01   1.209  0.061  note"),
/// then the scales (Theiler window, noise scale, common range; when known),
/// the stationarity (series mode), the convergence, with `evidence` the
/// delay ("delay: T = 10 by --delay auto (16 boxes, lags up to 400): the
/// first minimum of the mutual information, at 10 (1.433 nats); ..."
/// or "delay: T = 1, given"), Cao's method, the maximum-likelihood
/// estimates and the Eckmann-Ruelle limit, then the surrogates and the
/// verdict, each on a line of its own; LF line ends.
std::string formatReportTable(const ReportContent& content);

/// The lines of `evidence` in the table, each ending in LF: "delay: ...",
/// "cao: ...", "maximum likelihood: ...", "eckmann-ruelle: ..." (a line
/// only for what was computed).
std::string evidenceLines(const EmbeddingEvidence& evidence, int delay);

}  // namespace corrsum::report
