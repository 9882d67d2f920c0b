/*
 * Runs a --column selection of several channels through a single engine. reportChannels calls
 * planChannels first: it refuses options that fit only one series, reads the file once, chooses
 * the channels and checks every figure path before anything is counted. It then calls
 * reportChannel on each channel in order, against the shared text and engine, and finishChannels
 * gathers the messages, the table or JSON lines and the figures. pairRate is shared across
 * channels: it is measured once and reused. figurePaths is aligned with the channels by index,
 * with the overview last.
 */
#include "report/channels.h"

#include "report/files/path_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "engine/pair_counter.h"
#include "report/analysis/series_analysis.h"
#include "report/files/figure_file.h"
#include "report/formats/channel_figure.h"
#include "report/formats/curves_figure.h"
#include "report/progress_display.h"
#include "textio/input_bytes.h"

namespace corrsum::report {
namespace {

// The exact, case-sensitive word that selects every column.
constexpr std::string_view kAll = "all";

// Lowers ASCII letters byte by byte, so figure names can be compared ignoring case; the cast to
// unsigned char keeps bytes above 0x7f from reaching tolower as negative values.
std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// An empty string does not count; a sign or a space makes an item a name rather than a number.
bool allDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

}  // namespace

// Any comma counts, so "2," also selects channels and is then refused for its empty item.
bool selectsChannels(std::string_view column) { return column == kAll || column.find(',') != std::string_view::npos; }

bool isFigureFolder(std::string_view path) { return !path.empty() && path.back() == '/'; }

ChannelChoice chooseChannels(std::string_view column, const SeriesColumns& columns) {
  std::vector<ChannelName> channels;
  const std::string option = "--column " + std::string(column) + ": ";
  if (columns.count == 0) return Failed{option + "the file holds no line of values"};
  // Columns past the end of the header are named by their number from 1, e.g. index 4 gives "5".
  const auto nameOf = [&](std::size_t index) {
    return index < columns.names.size() ? columns.names[index] : std::to_string(index + 1);
  };
  if (column == kAll) {
    for (std::size_t i = 0; i < columns.count; ++i) channels.push_back({nameOf(i), static_cast<int>(i + 1)});
    return channels;
  }
  // Column numbers already taken, so a column reached once by number and once by name is caught as
  // a duplicate.
  std::set<int> chosen;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = column.find(',', pos);
    // The item runs to the next comma, or for the last item (comma == npos) to the end.
    const std::string_view item = column.substr(pos, comma == std::string_view::npos ? column.npos : comma - pos);
    std::size_t index = 0;
    if (item.empty()) return Failed{option + "an empty item; give columns such as 2,5,7 or Fz,Cz"};
    if (allDigits(item)) {
      // An item of more than nine digits becomes 0 without being parsed and is refused below.
      const unsigned long long number = item.size() > 9 ? 0 : std::stoull(std::string(item));
      if (number == 0) return Failed{option + "columns are counted from 1"};
      if (number > columns.count) {
        // columns.count is the number of columns in the first line of values.
        return Failed{option + "no column " + std::string(item) + ": the file has " + std::to_string(columns.count)};
      }
      index = number - 1;
    } else if (columns.names.empty()) {
      return Failed{option + quotedForMessage(item) + " names a column, but the file has no header"};
    } else {
      // An exact, case-sensitive match; if the header repeats a name, the first such column is
      // taken.
      const auto found = std::find(columns.names.begin(), columns.names.end(), item);
      if (found == columns.names.end()) return Failed{option + "the header names no column " + quotedForMessage(item)};
      index = static_cast<std::size_t>(found - columns.names.begin());
    }
    const int number = static_cast<int>(index + 1);
    if (!chosen.insert(number).second) {
      return Failed{option + "column " + std::to_string(number) + " (" + nameOf(index) + ") is selected twice"};
    }
    channels.push_back({nameOf(index), number});
    // After the last item the channels are returned in the order given.
    if (comma == std::string_view::npos) return channels;
    pos = comma + 1;
  }
}

std::vector<std::string> channelFigureNames(std::span<const ChannelName> channels) {
  std::vector<std::string> names;
  // Starts with the overview's name, so no channel can take "overview" in any case; such a channel
  // gets "overview-<column>".
  std::set<std::string> taken{lowered(std::string(kOverviewFigure))};
  for (const ChannelName& c : channels) {
    // An empty name becomes "column" and the number, so `name` is never empty when front() is read
    // below.
    std::string name = c.name.empty() ? "column" + std::to_string(c.column) : c.name;
    for (char& ch : name) {
      const unsigned char u = static_cast<unsigned char>(ch);
      // Only ASCII letters and digits survive, so each byte of a multibyte UTF-8 character becomes
      // its own '_'.
      if (!(std::isalnum(u) && u < 0x80) && ch != '-' && ch != '_' && ch != '.') ch = '_';
    }
    if (name.front() == '.') name.front() = '_';
    while (taken.count(lowered(name)) > 0) name += "-" + std::to_string(c.column);
    taken.insert(lowered(name));
    names.push_back(std::move(name));
  }
  return names;
}

namespace {

// Reads, checks and analyses one channel with the run's engine; a failure
// in the channel's words, as the single-series report would give it.
ChannelOutcome analyseChannel(const ReportArguments& given, const std::string& text, const ChannelName& channel,
                              CurveCounter& engine, std::optional<double>& pairRate, int progressFd,
                              const SharedRun& shared, std::string& err) {
  ChannelOutcome outcome;
  outcome.channel = channel;
  const std::string where = given.seriesPath + ": column " + channel.name + ": ";
  // The reason goes to `err` with the "path: column name: " prefix, and into outcome.failure
  // without it.
  const auto fail = [&](std::string reason) {
    appendMessage(err, where + reason);
    outcome.failure = std::move(reason);
    return std::move(outcome);
  };
  // Each channel parses the shared text again, choosing its column by number in text form.
  const SeriesReadResult series = readSeries(text, SeriesReadOptions{given.points, std::to_string(channel.column)});
  if (!series.ok()) {
    return fail((series.faultLine > 0 ? "line " + std::to_string(series.faultLine) + ": " : std::string()) +
                series.fault);
  }
  // A copy, so that a delay resolved automatically for one channel does not carry over to the
  // next.
  ReportArguments arguments = given;
  const DelayResolution delay = resolveAutoDelay(arguments, series.values);
  if (delay.error) return fail(*delay.error);
  if (!delay.note.empty()) appendMessage(err, where + delay.note);
  SeriesOptions options = seriesOptionsOf(arguments);
  const Outcome<int> check = checkSeries(series.values, options);
  if (!check) return fail(check.why());
  // The Theiler window checkSeries returns replaces the option's value.
  options.theiler = *check;
  options.takeSurrogates = shared.takeSurrogates;
  CountProgress progress;
  AnalysisStage stage;
  {
    // The rate is measured once, on the first channel analysed: every
    // channel is counted by the same engine at about the same rate.
    if (!pairRate && ProgressDisplay::shows(progressFd) && !shared.makeCounter) {
      pairRate = measurePairRate(engine, series.values, options);
    }
    // The display lives only for this channel's analysis and gets the rate only when it shows.
    ProgressDisplay display(progressFd, progress, stage,
                            plannedPairs(series.values, options),
                            ProgressDisplay::shows(progressFd) ? pairRate : std::nullopt);
    outcome.analysis = analyseSeries(series.values, options, engine, &progress, &stage);
  }
  char scale[32] = "";
  // The buffer stays empty unless there is a scale; %g longer than 31 characters would be cut off.
  if (outcome.analysis.maxScale) std::snprintf(scale, sizeof scale, "%g", *outcome.analysis.maxScale);
  // For example "data.txt [Fz]: N = 1000, T = 3, pairs counted up to r = 0.5".
  outcome.title = std::string(baseNameOf(given.seriesPath)) + " [" + channel.name + "]: N = " +
                  std::to_string(outcome.analysis.length) + ", T = " + std::to_string(outcome.analysis.delay) +
                  (outcome.analysis.maxScale ? ", pairs counted up to r = " + std::string(scale) : std::string());
  return outcome;
}

}  // namespace

int planChannels(const ReportArguments& arguments, bool writesFigures, ChannelPlan& plan, std::string& err) {
  const std::string& path = arguments.seriesPath;
  // A --stp figure draws a single series, so it cannot go with several columns.
  if (!arguments.stpPath.empty()) {
    appendMessage(err, "--stp draws one series; with --column " + arguments.column +
                           " give one column for it\nRun with --help for more information.");
    return kExitUsage;
  }
  if (!arguments.plotPath.empty() && !isFigureFolder(arguments.plotPath)) {
    appendMessage(err, arguments.plotPath +
                           ": --plot with several columns needs a folder, a name ending in /\nRun with --help for more "
                           "information.");
    return kExitUsage;
  }
  // The file is read once; each channel is then taken from its text.
  SeriesText text = readSeriesText(path);
  if (!text) {
    appendMessage(err, text.why());
    return kExitBadInput;
  }
  // The reason from chooseChannels already starts with "--column ...: "; the path goes in front of
  // it.
  ChannelChoice choice = chooseChannels(arguments.column, seriesColumns(*text));
  if (!choice) {
    appendMessage(err, path + ": " + choice.why());
    return kExitBadInput;
  }

  // Every figure's name is checked before anything is counted, under the
  // rules of a single figure (no input replaced, none replaced without
  // --force); the folder is made when it does not exist yet.
  std::vector<std::string> figurePaths;
  if (!arguments.plotPath.empty() && writesFigures) {
    std::error_code ec;
    const std::filesystem::path folder(arguments.plotPath);
    // Makes only the last folder, not missing parents; ec holds the error of whichever call
    // failed.
    if (!std::filesystem::is_directory(folder, ec) && !std::filesystem::create_directory(folder, ec)) {
      appendMessage(err, arguments.plotPath + ": cannot make the folder for the figures: " + ec.message());
      return kExitUsage;
    }
    // Channel figures follow plan.channels in order and the overview comes last, which
    // finishChannels relies on.
    for (const std::string& name : channelFigureNames(*choice)) figurePaths.push_back(arguments.plotPath + name + ".svg");
    figurePaths.push_back(arguments.plotPath + std::string(kOverviewFigure) + ".svg");
    const std::vector<std::string> inputs{path};
    for (const std::string& figure : figurePaths) {
      // Each path gets the rules of a single figure, with the series file as the input it must not
      // replace.
      if (const Outcome<> checked = checkFigurePath("--plot", figure, inputs, "", arguments.force); !checked) {
        appendMessage(err, checked.why());
        return kExitUsage;
      }
    }
  }
  // The plan is filled only when every check has passed; kExitReported here means the run can
  // start.
  plan.text = std::move(*text);
  plan.channels = std::move(*choice);
  plan.figurePaths = std::move(figurePaths);
  return kExitReported;
}

ChannelReport reportChannel(const ReportArguments& arguments, const std::string& text, const ChannelName& channel,
                            CurveCounter& engine, std::optional<double>& pairRate, int progressFd,
                            const SharedRun& shared, bool figure) {
  ChannelReport report;
  const ChannelOutcome outcome =
      analyseChannel(arguments, text, channel, engine, pairRate, progressFd, shared, report.messages);
  // A summary is made even for a failed channel, so the table can name its reason.
  report.summary = summaryOf(outcome);
  if (arguments.json) {
    const ChannelOutcome* one = &outcome;
    // A one-element span makes this channel's JSON line alone, so it can be printed apart from the
    // others.
    report.jsonLine = formatChannelJsonLines(std::span(one, 1), JsonOptions{arguments.curves});
  }
  // A failed channel keeps the default empty figure and is skipped when figures are written.
  if (figure && !outcome.failure) {
    report.figure = renderPlot(plotOf(outcome.content(), arguments.analysis), FigureFormat::kSvg);
  }
  return report;
}

int finishChannels(const ReportArguments& arguments, const ChannelPlan& plan, std::span<const ChannelReport> reports,
                   const CurveCounter* engine, std::string& out, std::string& err) {
  // Messages come out in the plan's order, whichever process made them.
  for (const ChannelReport& r : reports) err += r.messages;
  if (arguments.verbose && engine) appendMessage(err, describeKernelChoice(engine->kernelChoice()));

  std::vector<ChannelSummary> summaries;
  summaries.reserve(reports.size());
  for (const ChannelReport& r : reports) summaries.push_back(r.summary);
  const std::size_t failed = static_cast<std::size_t>(
      std::count_if(summaries.begin(), summaries.end(), [](const ChannelSummary& s) { return s.failure.has_value(); }));
  // For example "data.txt: 3 channels, 1 not analysed".
  const std::string title = std::string(baseNameOf(arguments.seriesPath)) + ": " + std::to_string(summaries.size()) + " channels" +
                            (failed > 0 ? ", " + std::to_string(failed) + " not analysed" : std::string());
  if (arguments.json) {
    for (const ChannelReport& r : reports) out += r.jsonLine;
  } else {
    out += formatChannelTable(title, summaries);
  }
  if (!plan.figurePaths.empty()) {
    bool written = true;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      if (reports[i].summary.failure) continue;
      // writeFigure is called before `&& written`, so every figure is attempted even after one
      // fails.
      written = writeFigure(plan.figurePaths[i], reports[i].figure, arguments.force, err) && written;
    }
    // The overview is written whenever there are figure paths, even if every channel failed.
    written = writeFigure(plan.figurePaths.back(), renderChannelOverview(title, summaries), arguments.force, err) && written;
    if (!written) return kExitBadInput;
  }
  // A figure that could not be written returned kExitBadInput above; otherwise any failed channel
  // gives kExitChannelFailed.
  return failed > 0 ? kExitChannelFailed : kExitReported;
}

int reportChannels(const ReportArguments& arguments, std::string& out, std::string& err, int progressFd,
                   const SharedRun& shared) {
  ChannelPlan plan;
  if (const int status = planChannels(arguments, shared.writesFigure, plan, err); status != kExitReported) return status;
  // One engine, with its threads, for every channel.
  const std::unique_ptr<CurveCounter> engine =
      shared.makeCounter ? shared.makeCounter(arguments.threads) : std::make_unique<CurveCounter>(arguments.threads);
  std::vector<ChannelReport> reports;
  reports.reserve(plan.channels.size());
  std::optional<double> pairRate;
  for (const ChannelName& channel : plan.channels) {
    // Figures are asked for only when planChannels gave paths, i.e. --plot was given and this
    // process writes figures.
    reports.push_back(reportChannel(arguments, plan.text, channel, *engine, pairRate, progressFd, shared,
                                    !plan.figurePaths.empty()));
  }
  return finishChannels(arguments, plan, reports, engine.get(), out, err);
}

}  // namespace corrsum::report
