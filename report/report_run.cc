#include "report/report_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

#include "engine/pair_counter.h"
#include "report/convergence.h"
#include "report/curve_file.h"
#include "report/dimension_estimate.h"
#include "report/progress_display.h"
#include "report/report_arguments.h"
#include "report/report_table.h"
#include "report/series_analysis.h"
#include "report/series_file.h"
#include "report/svg_plot.h"

namespace corrsum::report {
namespace {

constexpr std::string_view kProgram = "corrsum-report: ";

// The whole file, or the system's reason for not giving it.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    reason = "cannot open: " + std::string(std::strerror(EISDIR));
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::string("cannot open: ") + (errno != 0 ? std::strerror(errno) : "unknown error");
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    reason = std::string("cannot read: ") + (errno != 0 ? std::strerror(errno) : "unknown error");
    return false;
  }
  bytes = std::move(content).str();
  return true;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the figure into a file this run creates; an existing file is
// replaced only when the user said --force.
bool writeFigure(const std::string& path, const std::string& svg, bool force, std::string& err) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), force ? "wb" : "wbx");
  bool ok = file != nullptr && std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  const int error = errno;
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) {
    err += std::string(kProgram) + path + ": cannot write the figure: " +
           (error != 0 ? std::strerror(error) : "unknown error") + "\n";
  }
  return ok;
}

std::vector<PlotCurve> plotCurvesOf(const std::vector<CurveAnalysis>& curves) {
  std::vector<PlotCurve> out;
  for (const CurveAnalysis& a : curves) out.push_back(PlotCurve{a.ndim, a.points, a.slopes, a.estimate});
  return out;
}

int reportSeries(const ReportArguments& a, std::string& out, std::string& err, int progressFd,
                 const SharedRun& shared) {
  std::string bytes, reason;
  const bool read = shared.readSeries ? shared.readSeries(a.seriesPath, bytes, reason)
                                      : readWholeFile(a.seriesPath, bytes, reason);
  if (!read) {
    err += std::string(kProgram) + a.seriesPath + ": " + reason + "\n";
    return kExitBadInput;
  }
  const SeriesReadResult series = readSeries(bytes, a.points);
  if (!series.ok()) {
    err += std::string(kProgram) + a.seriesPath + ": line " + std::to_string(series.faultLine) + ": " +
           series.fault + "\n";
    return kExitBadInput;
  }
  if (const std::optional<std::string> refusal = CurveEngine::refusal(series.values.size())) {
    err += std::string(kProgram) + a.seriesPath + ": " + *refusal + "\n";
    return kExitBadInput;
  }
  const int largest = a.dims.back();
  if (lastPairedVector(static_cast<std::int32_t>(series.values.size()), largest, *a.delay) < 2) {
    err += std::string(kProgram) + a.seriesPath + ": " + std::to_string(series.values.size()) +
           " values are too few for NDIM " + std::to_string(largest) + " with T = " + std::to_string(*a.delay) +
           "\n";
    return kExitBadInput;
  }

  SeriesOptions options;
  options.delay = *a.delay;
  options.dims = a.dims;
  options.surrogates = a.surrogates;
  options.seed = a.seed;
  options.analysis = a.analysis;
  options.takeSurrogate = shared.takeSurrogate;
  const std::unique_ptr<CurveEngine> engine =
      shared.makeEngine ? shared.makeEngine(a.threads) : std::make_unique<CurveEngine>(a.threads);
  CountProgress progress;
  SeriesAnalysis analysis;
  {
    ProgressDisplay display(progressFd, progress, pairsToCount(static_cast<long long>(series.values.size()), options));
    analysis = analyseSeries(series.values, options, *engine, &progress);
  }

  ReportContent content;
  content.title = baseName(a.seriesPath) + ": N = " + std::to_string(analysis.length) +
                  ", T = " + std::to_string(analysis.delay);
  content.curves = analysis.curves;
  content.convergence = &analysis.convergence;
  content.surrogates = &analysis.surrogates;
  content.lowDimensional = analysis.lowDimensional;
  content.verdict = analysis.verdict;
  out += a.json ? formatReportJson(content) : formatReportTable(content);

  if (!a.plotPath.empty() && shared.writesFigure) {
    PlotInput plot;
    plot.title = content.title;
    plot.curves = plotCurvesOf(analysis.curves);
    if (analysis.surrogates) {
      for (const std::vector<CurveAnalysis>& s : analysis.surrogates->curves) {
        for (const CurveAnalysis& c : s) {
          // Only where the slope window holds enough pairs, as for the
          // data: the sparse bottom of a surrogate's curve says nothing.
          const double pairs = static_cast<double>(
              pairsOf(lastPairedVector(static_cast<std::int32_t>(analysis.length), c.ndim, analysis.delay)));
          PlotSlopes slopes{c.ndim, c.points, c.slopes};
          const std::size_t half = static_cast<std::size_t>(a.analysis.window / 2);
          for (std::size_t i = 0; i < slopes.slopes.size(); ++i) {
            if (i < half || std::exp(c.points[i - half].lnC) * pairs < a.analysis.region.minPairs) {
              slopes.slopes[i] = std::nan("");
            }
          }
          plot.surrogateSlopes.push_back(std::move(slopes));
        }
      }
    }
    if (analysis.convergence.converged()) plot.convergedValue = analysis.convergence.value;
    if (!writeFigure(a.plotPath, renderPlotSvg(plot), a.force, err)) return kExitBadInput;
  }
  return kExitReported;
}

int reportCurveFiles(const ReportArguments& a, std::string& out, std::string& err) {
  std::vector<CurveReadResult> curves;
  bool allRead = true;
  for (const std::string& file : a.files) {
    std::string bytes, reason;
    CurveReadResult curve;
    if (!readWholeFile(file, bytes, reason)) {
      err += std::string(kProgram) + file + ": " + reason + "\n";
      allRead = false;
    } else if (curve = readCurve(bytes); !curve.ok()) {
      err += std::string(kProgram) + file + ": line " + std::to_string(curve.faultLine) + ": malformed row: " +
             curve.fault + "\n";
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
      pairs = static_cast<double>(pairsOf(lastPairedVector(static_cast<std::int32_t>(*a.points), a.dims[i], *a.delay)));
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
  content.verdict = verdictSentence(verdict, noSurrogates);
  out += a.json ? formatReportJson(content) : formatReportTable(content);

  if (!a.plotPath.empty()) {
    PlotInput plot;
    plot.title = content.title;
    plot.curves = plotCurvesOf(analyses);
    if (verdict.converged()) plot.convergedValue = verdict.value;
    if (!writeFigure(a.plotPath, renderPlotSvg(plot), a.force, err)) return kExitBadInput;
  }
  return kExitReported;
}

}  // namespace

bool readReportFile(const std::string& path, std::string& bytes, std::string& reason) {
  return readWholeFile(path, bytes, reason);
}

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
  // report unless told to.
  std::error_code ec;
  if (!a.plotPath.empty() && shared.writesFigure && !a.force &&
      std::filesystem::symlink_status(a.plotPath, ec).type() != std::filesystem::file_type::not_found) {
    err += std::string(kProgram) + a.plotPath + ": exists; --plot replaces a file only with --force\n";
    return kExitUsage;
  }
  return a.seriesMode() ? reportSeries(a, out, err, progressFd, shared) : reportCurveFiles(a, out, err);
}

}  // namespace corrsum::report
