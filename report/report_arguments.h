// The command line of corrsum-report, parsed with CLI11.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/dimension_estimate.h"
#include "report/analysis/dimensions.h"
#include "report/analysis/series_analysis.h"

namespace corrsum::report {

struct ReportArguments {
  /// Curve-file mode: the files, and one embedding dimension per file.
  std::vector<std::string> files;
  std::vector<int> dims;
  /// Series mode: the embedding dimensions to count.
  Dimensions dimensions;
  /// Series mode: the series file (then `files` is empty).
  std::string seriesPath;
  /// --column: the series' column in a file of several, by number or name.
  std::string column;
  /// --points: the values to use (series mode) or the length of the series
  /// the curves were made from (curve-file mode, with --delay).
  std::optional<long long> points;
  std::optional<int> delay;
  /// --delay auto (series mode): the delay is chosen from the series once it
  /// is read (resolveAutoDelay), and `delay` is nothing until then.
  bool autoDelay = false;
  /// How resolveAutoDelay chose the delay, for the report; nothing
  /// without --delay auto.
  std::optional<DelayChoice> delayChoice;
  int surrogates = kDefaultSurrogates;
  /// --theiler W; nothing: chosen from the series (defaultTheilerWindow).
  std::optional<int> theiler;
  std::uint64_t seed = kDefaultSeed;
  /// --max-scale R: count pairs only up to the distance R (series mode).
  std::optional<double> maxScale;
  int threads = 0;
  bool json = false;
  /// With --json: each dimension's curve and local slopes too.
  bool curves = false;
  std::string plotPath;
  /// --stp: the space-time separation plot (series mode).
  std::string stpPath;
  bool force = false;
  /// --verbose: the counting kernel and the timings that chose it, on
  /// standard error (never in the table or the JSON, which stay the same
  /// on every processor).
  bool verbose = false;
  AnalysisOptions analysis;
  bool seriesMode() const { return !seriesPath.empty(); }
};

/// What the command line asks for: a report, a text to print and exit 0
/// (--help, --version), or an error (a one-line message without the
/// program's name) for exit status 2.
struct ArgumentsResult {
  std::optional<ReportArguments> arguments;
  std::string text;
  std::string error;
};

/// Parses the arguments after the program name. "--dims 2,3 c2.dat c3.dat"
/// gives files c2.dat, c3.dat with dims 2, 3; "--series s.tms --delay 1
/// --dims 1..4" the series mode with dims 1, 2, 3, 4.
ArgumentsResult parseReportArguments(std::span<const std::string> args);

/// The word --delay takes for a delay chosen from the series.
inline constexpr std::string_view kAutoDelay = "auto";

/// What resolveAutoDelay found: the sentence saying which rule chose the
/// delay, or why none could be chosen.
struct DelayResolution {
  /// "--delay auto: T = 10, the first minimum of the mutual information, at
  /// 10 (1.433 nats)"; empty without --delay auto.
  std::string note;
  /// "--delay auto: the series does not decorrelate within 500 lags: ...".
  std::optional<std::string> error;
};

/// With --delay auto, chooses the delay of the series `values` as it will
/// be analysed (chooseDelay with its defaults) and sets a.delay; without
/// it, does nothing. Every front end that analyses a series calls it after
/// reading the series and before seriesOptionsOf. `gaps`: NaN values are
/// missing rather than refused (DelayOptions::gaps).
DelayResolution resolveAutoDelay(ReportArguments& a, std::span<const float> values, bool gaps = false);

/// The analysis settings of series mode as the command line gave them
/// (delay, dimensions, surrogates, seed, Theiler window, estimator), for
/// every front end that analyses a series. Needs a.delay (with --delay auto,
/// set by resolveAutoDelay).
SeriesOptions seriesOptionsOf(const ReportArguments& a);

/// "1..4" or "1,2,3": the embedding dimensions, each 1 to 50; nothing for
/// anything else.
std::optional<std::vector<int>> parseDimensionList(std::string_view text);

/// The last run of digits in the file's name, without its folder and
/// extension: "run1/c3.dat" gives 3, "henon-d12.dat" 12, "curve.dat"
/// nothing. A run that is 0 or beyond 1000000 gives nothing too.
std::optional<int> dimensionFromFileName(std::string_view path);

}  // namespace corrsum::report
