#include "report/report_run.h"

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
#include "report/files/curve_file.h"
#include "report/analysis/dimension_estimate.h"
#include "report/formats/figure.h"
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

constexpr std::string_view kProgram = "corrsum-report: ";

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the figure into a file this run creates; an existing file is
// replaced only when the user said --force.
bool writeFigure(const std::string& path, const RenderedFigure& figure, bool force, std::string& err) {
  const std::optional<std::string> failure =
      figure.error.empty() ? writeFigureFile(path, figure.bytes, force) : std::optional<std::string>(figure.error);
  if (failure) err += std::string(kProgram) + path + ": " + *failure + "\n";
  return !failure;
}

// The figure of what a report states: the data's curves with their scales
// and the verdict, and with surrogates their local slopes where the slope
// window holds enough pairs, as for the data (the sparse bottom of a
// surrogate's curve says nothing).
PlotInput plotOf(const ReportContent& content, const AnalysisOptions& options) {
  PlotInput plot;
  plot.title = content.title;
  for (const CurveAnalysis& c : content.curves) plot.curves.push_back(PlotCurve{c.ndim, c.points, c.slopes, c.estimate});
  if (content.surrogates != nullptr && *content.surrogates) {
    for (const std::vector<CurveAnalysis>& surrogate : (*content.surrogates)->curves) {
      for (const CurveAnalysis& c : surrogate) {
        plot.surrogateSlopes.push_back(PlotSlopes{c.ndim, c.points, slopesWithEnoughPairs(c, options)});
      }
    }
  }
  if (content.convergence->converged()) plot.convergedValue = content.convergence->value;
  if (content.range != nullptr) {
    plot.noiseLnR = content.range->noiseLnR;
    if (content.range->low && content.range->high) plot.commonRange = LnRRange{*content.range->low, *content.range->high};
    plot.theilerWindow = content.theiler;
  }
  plot.conclusion = content.verdict;
  return plot;
}

// What both modes end with: the table or the JSON, then the figure.
int printAndDraw(const ReportArguments& a, const ReportContent& content, bool writesFigure, std::string& out,
                 std::string& err) {
  out += a.json ? formatReportJson(content, JsonOptions{a.curves}) : formatReportTable(content);
  if (a.plotPath.empty() || !writesFigure) return kExitReported;
  const PlotInput plot = plotOf(content, a.analysis);
  return writeFigure(a.plotPath, renderPlot(plot, *figureFormatOf(a.plotPath)), a.force, err) ? kExitReported
                                                                                                : kExitBadInput;
}

int reportSeries(const ReportArguments& a, std::string& out, std::string& err, int progressFd,
                 const SharedRun& shared) {
  const SeriesReadOptions readOptions{a.points, a.column};
  const SeriesFile read =
      shared.readSeries ? shared.readSeries(a.seriesPath, readOptions) : readSeriesFile(a.seriesPath, readOptions);
  if (!read.series.header.empty()) {
    err += std::string(kProgram) + a.seriesPath + ": line " + std::to_string(read.series.headerLine) +
           " is a header: " + quotedForMessage(read.series.header) + "\n";
  }
  if (!read.error.empty()) {
    err += std::string(kProgram) + read.error + "\n";
    return kExitBadInput;
  }
  const SeriesReadResult& series = read.series;
  SeriesOptions options = seriesOptionsOf(a);
  const SeriesCheck check = checkSeries(series.values, options);
  if (check.refusal) {
    err += std::string(kProgram) + a.seriesPath + ": " + *check.refusal + "\n";
    return kExitBadInput;
  }
  const int theiler = check.theiler;
  const int largest = a.dims.back();
  options.theiler = theiler;
  options.takeSurrogate = shared.takeSurrogate;
  const std::unique_ptr<CurveCounter> engine =
      shared.makeEngine ? shared.makeEngine(a.threads) : std::make_unique<CurveCounter>(a.threads);
  CountProgress progress;
  AnalysisStage stage;
  SeriesAnalysis analysis;
  {
    // The rate is measured by a count of its own, which ranks sharing the
    // engine would not all make: those show the pairs alone.
    ProgressDisplay display(progressFd, progress, stage, pairsToCount(static_cast<long long>(series.values.size()), options),
                            ProgressDisplay::shows(progressFd) && !shared.makeEngine
                                ? measurePairRate(*engine, series.values, options)
                                : std::nullopt);
    analysis = analyseSeries(series.values, options, *engine, &progress, &stage);
  }

  const ReportContent content = seriesReportContent(
      analysis, baseName(a.seriesPath) + ": N = " + std::to_string(analysis.length) +
                    ", T = " + std::to_string(analysis.delay));
  if (const int status = printAndDraw(a, content, shared.writesFigure, out, err); status != kExitReported) {
    return status;
  }
  if (!a.stpPath.empty() && shared.writesFigure) {
    SpaceTimePlotInput stp;
    stp.title = content.title + ", NDIM " + std::to_string(largest) + ": space-time separation";
    std::string why;
    std::optional<SpaceTimeSeparation> separation = spaceTimeSeparation(series.values, largest, *a.delay, why);
    if (!separation) {
      err += std::string(kProgram) + a.seriesPath + ": " + why + "\n";
      return kExitBadInput;
    }
    stp.separation = std::move(*separation);
    stp.theilerWindow = theiler;
    if (!writeFigure(a.stpPath, renderSpaceTimePlot(stp, *figureFormatOf(a.stpPath)), a.force, err)) {
      return kExitBadInput;
    }
  }
  return kExitReported;
}

int reportCurveFiles(const ReportArguments& a, std::string& out, std::string& err) {
  std::vector<CurveReadResult> curves;
  bool allRead = true;
  for (const std::string& file : a.files) {
    CurveFile read = readCurveFile(file);
    CurveReadResult curve = std::move(read.curve);
    if (!read.error.empty()) {
      err += std::string(kProgram) + read.error + "\n";
      allRead = false;
    } else if (curve.points.empty()) {
      err += std::string(kProgram) + file + ": empty curve: the file holds no rows (its job counted no pairs)\n";
      allRead = false;
    }
    curves.push_back(std::move(curve));
  }
  if (!allRead) return kExitBadInput;

  // NDIM order, whatever the order of the files.
  std::vector<std::size_t> order(a.files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The dimensions are distinct (the command line sees to it).
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return a.dims[x] < a.dims[y]; });

  std::vector<CurveAnalysis> analyses;
  std::vector<std::string> files;
  std::vector<DimensionResult> results;
  for (std::size_t i : order) {
    // The exact pair count when the series length and T are known, else
    // the count guessed from the curve's smallest steps.
    double pairs = estimatePairCount(curves[i].points);
    if (a.points && *a.points <= INT32_MAX) {
      pairs = static_cast<double>(pairsOfCurve(*a.points, a.dims[i], *a.delay));
    }
    CurveAnalysis analysis = analyseCurve(curves[i].points, pairs, a.analysis);
    analysis.ndim = a.dims[i];
    analyses.push_back(std::move(analysis));
    files.push_back(a.files[i]);
  }
  for (const CurveAnalysis& analysis : analyses) {
    results.push_back(DimensionResult{analysis.ndim, analysis.estimate ? &*analysis.estimate : nullptr});
  }
  const ConvergenceVerdict verdict = judgeConvergence(results, a.points);
  const std::optional<SurrogateTest> noSurrogates;
  ReportContent content;
  content.title = "curve files" + (a.points ? ": N = " + std::to_string(*a.points) + ", T = " + std::to_string(*a.delay)
                                           : std::string(" (pair counts guessed from the curves: give --points and --delay)"));
  content.curves = analyses;
  content.files = files;
  content.convergence = &verdict;
  content.surrogates = &noSurrogates;
  content.conclusion = conclude(verdict, noSurrogates, nullptr, nullptr);
  content.verdict = verdictSentence(content.conclusion, verdict, noSurrogates, nullptr, nullptr, 0);
  if (a.points) {
    content.length = *a.points;
    content.delay = *a.delay;
    content.theiler = 0;
  }
  return printAndDraw(a, content, true, out, err);
}

}  // namespace

int runReport(std::span<const std::string> args, std::string& out, std::string& err, int progressFd,
              const SharedRun& shared) {
  const ArgumentsResult parsed = parseReportArguments(args);
  if (!parsed.arguments) {
    if (parsed.error.empty()) {
      out += parsed.text;
      return kExitReported;
    }
    err += std::string(kProgram) + parsed.error + "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  const ReportArguments& a = *parsed.arguments;
  // Refused before any work: corrsum never overwrites a file, nor does its
  // report unless told to, and never one of its inputs.
  const std::vector<std::string> inputs = a.seriesMode() ? std::vector<std::string>{a.seriesPath} : a.files;
  for (const auto& [option, path, other] : {std::tuple{"--plot", a.plotPath, a.stpPath},
                                            std::tuple{"--stp", a.stpPath, a.plotPath}}) {
    if (path.empty() || !shared.writesFigure) continue;
    if (const std::optional<std::string> refusal = figurePathRefusal(option, path, inputs, other, a.force)) {
      err += std::string(kProgram) + *refusal + "\n";
      return kExitUsage;
    }
  }
  return a.seriesMode() ? reportSeries(a, out, err, progressFd, shared) : reportCurveFiles(a, out, err);
}

}  // namespace corrsum::report
