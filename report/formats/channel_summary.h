// What a run of several channels prints: one summary table, or one JSON
// object per channel per line (JSON Lines).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "report/analysis/series_analysis.h"
#include "report/formats/report_json.h"
#include "report/formats/report_table.h"

namespace corrsum::report {

/// A channel: its name (the header's, or the column number "3" in a file
/// without a header) and its 1-based column.
struct ChannelName {
  std::string name;
  int column = 0;
};

/// One channel of a run: its analysis and the report's content of it, or
/// the reason it could not be analysed ("line 12: malformed number: \"x\"",
/// "the series has no spread: all 400 values are 1.5").
struct ChannelOutcome {
  ChannelName channel;
  std::optional<std::string> failure;
  SeriesAnalysis analysis;
  /// The title of its own report ("eeg.txt [Fz]: N = 5000, T = 1").
  std::string title;
  /// The report's content, pointing into `analysis`: valid while this
  /// outcome stays where it is.
  ReportContent content() const { return seriesReportContent(analysis, title); }
};

/// What the summary table and the overview figure show of one channel:
/// few enough numbers to hand from the process that analysed the channel
/// to the one that prints the run. A channel without a converged D has no
/// `d`; `band` is the lowest and highest surrogate statistic where the
/// test was formed over a common range (there it is a D).
/// corrsum-report-mpi sends it member by member (ClusterRoute::sendReport):
/// a member added here is added there too.
struct ChannelSummary {
  ChannelName channel;
  std::optional<std::string> failure;
  long long length = 0;
  int delay = 0;
  int theiler = 0;
  std::optional<double> d;
  double uncertainty = 0.0;
  std::optional<double> takensD;
  std::optional<double> p;
  std::optional<std::pair<double, double>> band;
  Conclusion conclusion = Conclusion::undetermined;
  std::string verdict;
};

/// The summary of an outcome, its verdict naming the options by `names`; a
/// failed channel's holds its name and reason.
ChannelSummary summaryOf(const ChannelOutcome& outcome, const OptionNames& names = kCommandLineNames);

/// The summary table: `title` on the first line, then one row per channel
/// in the order given, with its name, N, T, the Theiler window W, the
/// converged D and its uncertainty, the Takens-Theiler estimate averaged
/// over the compared dimensions, the surrogate test's p and the conclusion
/// ("-" where there is none), or for a failed channel "failed: " and the
/// reason in place of the numbers; then, after a blank line, each analysed
/// channel's verdict on a line "NAME: verdict". LF line ends.
///
///   channel     N  T  W      D     +-   TT D      p  conclusion
///   henon    2000  1  1  1.221  0.081  1.240  0.050  low_dimensional
///   flat        -  -  -      -      -      -      -  failed: the series has no spread: ...
std::string formatChannelTable(const std::string& title, std::span<const ChannelSummary> channels);

/// JSON Lines: per channel one line holding the very object that
/// --json prints for that channel alone (formatReportJson, with the same
/// options), with "channel" (its name) as its first member; a failed
/// channel's line is {"channel": NAME, "error": reason}.
std::string formatChannelJsonLines(std::span<const ChannelOutcome> channels, const JsonOptions& options = {});

}  // namespace corrsum::report
