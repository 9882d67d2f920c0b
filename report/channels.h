// Several columns of one series file in one run, each analysed as a series
// of its own with the same settings: which columns --column selects, the
// run of the whole batch through one engine, and the names of its figures.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/series_curves.h"
#include "report/files/series_file.h"
#include "report/formats/figure.h"
#include "report/outcome.h"
#include "report/formats/channel_summary.h"
#include "report/report_arguments.h"
#include "report/report_run.h"

namespace corrsum::report {

/// Whether --column asks for several channels: "all", or a list with a
/// comma ("2,5,7", "Fz,Cz"). One column ("2", "x") is the report of one
/// series, as it always was.
bool selectsChannels(std::string_view column);

/// The channels --column `column` selects from a text whose columns are
/// `columns`, or why none can be: "all" is every column in order, a list
/// its items in the order given, each a column number from 1 or a name of
/// the header (an item of digits alone is a number, so a header name "all"
/// or "7" is reached by its number). Refused before anything is counted:
/// an empty item, a name without a header or not in it, a number beyond
/// the columns of the first line, a column selected twice, a text without
/// a line of values.
///
///   "all" with header "time x y" gives {time 1, x 2, y 3};
///   "3,x" gives {y 3, x 2}; "x,2" fails with "--column x,2: column 2 (x)
///   is selected twice".
using ChannelChoice = Outcome<std::vector<ChannelName>>;
ChannelChoice chooseChannels(std::string_view column, const SeriesColumns& columns);

/// The name of each channel's figure in the --plot folder, without the
/// extension: the channel's name with every byte other than a letter, a
/// digit, '-', '_' and '.' made '_' (a leading '.' too, so that no figure
/// is hidden or names a folder); a name that clashes, ignoring case (for
/// folders that do not tell case apart), with an earlier channel's or with
/// kOverviewFigure gets "-" and its column number. {"Fz" (1), "F/z" (2),
/// "fz" (3)} gives {"Fz", "F_z", "fz-3"}.
std::vector<std::string> channelFigureNames(std::span<const ChannelName> channels);

/// The overview figure's name in the --plot folder, without extension.
inline constexpr std::string_view kOverviewFigure = "overview";

/// Whether a --plot path names a folder for the figures of several
/// channels: it ends in '/'.
bool isFigureFolder(std::string_view path);

/// Exit status of a run of several channels in which at least one channel
/// could not be analysed (each named with its reason; the others reported).
inline constexpr int kExitChannelFailed = 3;

/// A run of several channels as checked and read before anything is
/// counted: the file's text, the channels chosen from it, and the figures'
/// paths (each channel's in order, then the overview's; none when this
/// process writes no figures).
struct ChannelPlan {
  std::string text;
  std::vector<ChannelName> channels;
  std::vector<std::string> figurePaths;
};

/// What reportChannels does before counting: refuses --stp and a --plot
/// that is not a folder, reads the file, chooses the channels and, when
/// `writesFigures`, makes the folder and refuses a figure it must not
/// replace. Returns kExitReported with `plan` filled, or the status of a
/// run that cannot start (said on `err`).
int planChannels(const ReportArguments& arguments, bool writesFigures, ChannelPlan& plan, std::string& err);

/// One channel's share of the run's output, made by the process that
/// analysed it and printed by the one that prints the run: its summary,
/// its lines for standard error (the reason it failed, a note of --delay
/// auto), its JSON line with --json, its figure when asked for one and the
/// channel was analysed.
struct ChannelReport {
  ChannelSummary summary;
  std::string messages;
  std::string jsonLine;
  Outcome<RenderedFigure> figure = RenderedFigure{};
};

/// Takes the channel from `text`, checks and analyses it with `engine`
/// (the rate for the progress display measured on the first channel, kept
/// in `pairRate`) and makes its report; `figure` asks for its figure.
/// Depends on the channel and the arguments alone, not on the engine's
/// earlier channels: any process gives the same report of it.
ChannelReport reportChannel(const ReportArguments& arguments, const std::string& text, const ChannelName& channel,
                            CurveCounter& engine, std::optional<double>& pairRate, int progressFd,
                            const SharedRun& shared, bool figure);

/// Ends a run from its channels' reports in the plan's order: their
/// messages on `err`, --verbose's kernel line of `engine` (when there is
/// one), the summary table or the JSON Lines on `out`, then each analysed
/// channel's figure and the overview into the plan's paths. Returns
/// kExitReported, kExitChannelFailed, or kExitBadInput when a figure could
/// not be written.
int finishChannels(const ReportArguments& arguments, const ChannelPlan& plan, std::span<const ChannelReport> reports,
                   const CurveCounter* engine, std::string& out, std::string& err);

/// The report of the channels `arguments.column` selects from
/// `arguments.seriesPath` (see runReport): planChannels, reportChannel of
/// each in turn with one engine and its threads (a failing one reported
/// with its reason while the others go on), finishChannels. So a run gives
/// the summary table (or JSON Lines) and, with --plot DIR/,
/// DIR/<channel>.svg each and DIR/overview.svg. Returns kExitReported,
/// kExitChannelFailed, or kExitBadInput / kExitUsage for a run that could
/// not start or whose figures could not be written.
int reportChannels(const ReportArguments& arguments, std::string& out, std::string& err, int progressFd,
                   const SharedRun& shared);

}  // namespace corrsum::report
