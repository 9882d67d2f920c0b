/*
 * Drives one run of the report. runReport parses the arguments, answers --help or a usage error,
 * and sends several columns to reportChannels. It checks the figure paths before any work, then
 * takes series mode or curve-file mode. Series mode reads the series, resolves --delay auto,
 * checks the series, counts every curve through an engine while a progress display runs, and
 * builds the report content. Curve-file mode reads every file, orders the files by dimension and
 * analyses each curve. Both modes end in printAndDraw, and writeRunOutput finally puts the
 * collected `out` and `err` on the standard streams.
 */
#include "report/report_run.h"

#include "report/files/path_name.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <tuple>
#include <vector>

#include "engine/pair_counter.h"
#include "report/analysis/convergence.h"
#include "report/channels.h"
#include "report/files/curve_file.h"
#include "report/analysis/dimension_estimate.h"
#include "report/formats/curves_figure.h"
#include "report/formats/space_time_figure.h"
#include "report/files/figure_file.h"
#include "report/progress_display.h"
#include "report/report_arguments.h"
#include "report/formats/report_json.h"
#include "report/formats/report_table.h"
#include "report/analysis/series_analysis.h"
#include "report/analysis/series_checks.h"
#include "report/files/series_file.h"
#include "report/analysis/space_time.h"
#include "textio/input_bytes.h"

namespace corrsum::report {
namespace {

// Both overloads go through appendMessage, so every line on `err` starts with the program's name.
void say(std::string& err, std::string_view text) { appendMessage(err, text); }
void say(std::string& err, const Failed& failed) { appendMessage(err, failed.why); }

// What both modes end with: the table or the JSON, then the figure.
int printAndDraw(const ReportArguments& arguments, const ReportContent& content, bool writesFigure, std::string& out,
                 std::string& err) {
  // The table or JSON is appended before any figure is drawn, so a figure that fails still leaves
  // the report in `out`, with status 1.
  out += arguments.json ? formatReportJson(content, JsonOptions{arguments.curves}) : formatReportTable(content);
  // Without --plot, or when another process writes the figures (SharedRun::writesFigure false),
  // the report is finished here.
  if (arguments.plotPath.empty() || !writesFigure) return kExitReported;
  const PlotInput plot = plotOf(content, arguments.analysis);
  return writeFigure(arguments.plotPath, renderPlot(plot, *figureFormatOf(arguments.plotPath)), arguments.force, err) ? kExitReported
                                                                                                : kExitBadInput;
}

int reportSeries(const ReportArguments& given, std::string& out, std::string& err, int progressFd,
                 const SharedRun& shared) {
  // With --delay auto the delay is set once the series is read.
  ReportArguments arguments = given;
  // In series mode, `points` limits the values used and `column` picks the series' column.
  const SeriesReadOptions readOptions{arguments.points, arguments.column};
  // A shared run reads the series through its own reader; otherwise the file is read here.
  const SeriesFile read =
      shared.readSeries ? shared.readSeries(arguments.seriesPath, readOptions) : readSeriesFile(arguments.seriesPath, readOptions);
  if (!read->header.empty()) {
    say(err, arguments.seriesPath + ": line " + std::to_string(read->headerLine) +
                 " is a header: " + quotedForMessage(read->header));
  }
  if (!read) {
    say(err, read.failure());
    return kExitBadInput;
  }
  const SeriesReadResult& series = *read;
  // With --delay auto this sets arguments.delay. Its note or error is said with the series path in
  // front, and an error stops the run with status 1.
  const DelayResolution delay = resolveAutoDelay(arguments, series.values);
  if (delay.error) {
    say(err, arguments.seriesPath + ": " + *delay.error);
    return kExitBadInput;
  }
  if (!delay.note.empty()) say(err, arguments.seriesPath + ": " + delay.note);
  // This must follow resolveAutoDelay, because seriesOptionsOf needs the delay.
  SeriesOptions options = seriesOptionsOf(arguments);
  // checkSeries refuses an unusable series; otherwise it gives the Theiler window, which replaces
  // whatever window the options held.
  const Outcome<int> check = checkSeries(series.values, options);
  if (!check) {
    say(err, arguments.seriesPath + ": " + check.why());
    return kExitBadInput;
  }
  const int theiler = *check;
  const int largest = arguments.dimensions.largest();
  options.theiler = theiler;
  options.takeSurrogates = shared.takeSurrogates;
  // A shared run supplies its own counter; otherwise a local engine with --threads threads is
  // used.
  const std::unique_ptr<CurveCounter> engine =
      shared.makeCounter ? shared.makeCounter(arguments.threads) : std::make_unique<CurveCounter>(arguments.threads);
  CountProgress progress;
  AnalysisStage stage;
  SeriesAnalysis analysis;
  {
    // The rate is measured by a count of its own, which ranks sharing the
    // engine would not all make: those show the pairs alone.
    ProgressDisplay display(progressFd, progress, stage, plannedPairs(series.values, options),
                            ProgressDisplay::shows(progressFd) && !shared.makeCounter
                                ? measurePairRate(*engine, series.values, options)
                                : std::nullopt);
    // The display exists only while counting. It gets the planned pair count, and also a measured
    // pair rate when it shows on a terminal and the engine is local.
    analysis = analyseSeries(series.values, options, *engine, &progress, &stage);
  }
  // Said after counting: the first pass is where the kernel is measured.
  if (arguments.verbose) say(err, describeKernelChoice(engine->kernelChoice()));

  // A count up to a maximum scale says so where every reader looks first:
  // the title of the table and of the figure.
  char scale[32] = "";
  // %g keeps the scale short: 0.5 prints as 0.5 and 0.00001 as 1e-05.
  if (analysis.maxScale) std::snprintf(scale, sizeof scale, "%g", *analysis.maxScale);
  // With N = 1000, T = 10 and r = 0.5, the title ends ": N = 1000, T = 10, pairs counted up to r =
  // 0.5" after baseNameOf of the series path.
  const ReportContent content = seriesReportContent(
      analysis, std::string(baseNameOf(arguments.seriesPath)) + ": N = " + std::to_string(analysis.length) +
                    ", T = " + std::to_string(analysis.delay) +
                    (analysis.maxScale ? ", pairs counted up to r = " + std::string(scale) : std::string()));
  // The space-time plot is drawn only after the table and the --plot figure have succeeded.
  if (const int status = printAndDraw(arguments, content, shared.writesFigure, out, err); status != kExitReported) {
    return status;
  }
  if (!arguments.stpPath.empty() && shared.writesFigure) {
    SpaceTimePlotInput stp;
    stp.title = content.title + ", NDIM " + std::to_string(largest) + ": space-time separation";
    // Uses the largest embedding dimension and the delay, which comes from the command line or
    // from resolveAutoDelay. The Theiler window from checkSeries is marked on the figure.
    Outcome<SpaceTimeSeparation> separation = spaceTimeSeparation(series.values, largest, *arguments.delay);
    if (!separation) {
      say(err, arguments.seriesPath + ": " + separation.why());
      return kExitBadInput;
    }
    stp.separation = std::move(*separation);
    stp.theilerWindow = theiler;
    if (!writeFigure(arguments.stpPath, renderSpaceTimePlot(stp, *figureFormatOf(arguments.stpPath)), arguments.force, err)) {
      return kExitBadInput;
    }
  }
  return kExitReported;
}

int reportCurveFiles(const ReportArguments& arguments, std::string& out, std::string& err) {
  std::vector<CurveReadResult> curves;
  bool allRead = true;
  // Every file is read even after a failure, so one run reports each bad file.
  for (const std::string& file : arguments.files) {
    CurveFile read = readCurveFile(file);
    if (!read) {
      say(err, read.failure());
      allRead = false;
    } else if (read->points.empty()) {
      // A file that reads but holds no rows is refused as well.
      say(err, file + ": empty curve: the file holds no rows (its job counted no pairs)");
      allRead = false;
    }
    curves.push_back(std::move(read).value());
  }
  if (!allRead) return kExitBadInput;

  // NDIM order, whatever the order of the files.
  std::vector<std::size_t> order(arguments.files.size());
  // order holds file indices sorted by NDIM. For example, dims 4, 2, 3 for files a, b, c give the
  // order 1, 2, 0.
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The dimensions are distinct (the command line sees to it).
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return arguments.dims[x] < arguments.dims[y]; });

  std::vector<CurveAnalysis> analyses;
  std::vector<std::string> files;
  std::vector<DimensionResult> results;
  for (std::size_t i : order) {
    // The exact pair count when the series length and T are known, else
    // the count guessed from the curve's smallest steps.
    double pairs = estimatePairCount(curves[i].points);
    // The exact count needs --points to fit in 32 bits; a larger value keeps the count guessed
    // from the curve.
    if (arguments.points && *arguments.points <= INT32_MAX) {
      pairs = static_cast<double>(pairsOfCurve(*arguments.points, arguments.dims[i], *arguments.delay));
    }
    CurveAnalysis analysis = analyseCurve(curves[i].points, pairs, arguments.analysis);
    // analyseCurve is not given the dimension, so it is set here from --dims.
    analysis.ndim = arguments.dims[i];
    analyses.push_back(std::move(analysis));
    files.push_back(arguments.files[i]);
  }
  // Pointers into analyses are taken only once it is full, so no later push_back can move the
  // estimates they point at.
  for (const CurveAnalysis& analysis : analyses) {
    results.push_back(DimensionResult{analysis.ndim, analysis.estimate ? &*analysis.estimate : nullptr});
  }
  // Convergence is judged over the dimensions in increasing order, with --points, when given, as
  // the series length.
  const ConvergenceVerdict verdict = judgeConvergence(results, arguments.points);
  const std::optional<SurrogateTest> noSurrogates;
  ReportContent content;
  // Without --points, the title says that the pair counts are guesses.
  content.title = "curve files" + (arguments.points ? ": N = " + std::to_string(*arguments.points) + ", T = " + std::to_string(*arguments.delay)
                                           : std::string(" (pair counts guessed from the curves: give --points and --delay)"));
  content.curves = analyses;
  content.files = files;
  // content points at verdict and noSurrogates, locals that live until printAndDraw returns.
  content.convergence = &verdict;
  content.surrogates = &noSurrogates;
  // Curve files carry no surrogate test, so conclude gets none.
  content.judgement = conclude(verdict, noSurrogates, nullptr, nullptr, 0);
  if (arguments.points) {
    content.length = *arguments.points;
    content.delay = *arguments.delay;
    // For curve files, the Theiler window is reported as 0.
    content.theiler = 0;
  }
  return printAndDraw(arguments, content, true, out, err);
}

}  // namespace

int runReport(std::span<const std::string> args, std::string& out, std::string& err, int progressFd,
              const SharedRun& shared) {
  const ArgumentsResult parsed = parseReportArguments(args);
  if (!parsed.arguments) {
    // No arguments and no error means --help or --version: the text is printed with status 0.
    if (parsed.error.empty()) {
      out += parsed.text;
      return kExitReported;
    }
    say(err, parsed.error + "\nRun with --help for more information.");
    return kExitUsage;
  }
  const ReportArguments& arguments = *parsed.arguments;
  // Several columns: each its own series, reported together.
  if (arguments.seriesMode() && selectsChannels(arguments.column)) {
    return reportChannels(arguments, out, err, progressFd, shared);
  }
  // Refused before any work: corrsum never overwrites a file, nor does its
  // report unless told to, and never one of its inputs.
  const std::vector<std::string> inputs = arguments.seriesMode() ? std::vector<std::string>{arguments.seriesPath} : arguments.files;
  for (const auto& [option, path, other] : {std::tuple{"--plot", arguments.plotPath, arguments.stpPath},
                                            std::tuple{"--stp", arguments.stpPath, arguments.plotPath}}) {
    if (path.empty() || !shared.writesFigure) continue;
    if (const Outcome<> checked = checkFigurePath(option, path, inputs, other, arguments.force); !checked) {
      say(err, checked.failure());
      return kExitUsage;
    }
  }
  return arguments.seriesMode() ? reportSeries(arguments, out, err, progressFd, shared) : reportCurveFiles(arguments, out, err);
}

void appendMessage(std::string& err, std::string_view text) {
  err.append(kReportProgram).append(": ").append(text).append("\n");
}

bool writeFigure(const std::string& path, const Outcome<RenderedFigure>& figure, bool force, std::string& err) {
  if (!figure) {
    appendMessage(err, path + ": " + figure.why());
    return false;
  }
  const Outcome<> written = writeFigureFile(path, figure->bytes, force);
  if (!written) appendMessage(err, written.why());
  return written.ok();
}

int writeRunOutput(const char* program, const std::string& out, const std::string& err, int status) {
  // `out` is flushed before `err` is written, so the table comes before the messages when both
  // streams go to one place.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::fflush(stderr);
  // A table that could not be written is a failed report too.
  if (std::ferror(stdout)) {
    // ferror is checked after the flush, so a failed flush also counts. A status that has already
    // failed is kept as it is.
    std::fprintf(stderr, "%s: cannot write the table to standard output\n", program);
    if (status == kExitReported) status = kExitBadInput;
  }
  return status;
}

}  // namespace corrsum::report
