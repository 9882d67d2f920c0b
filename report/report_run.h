// One run of corrsum-report: parse the command line, read the curve files
// or the series, analyse, print the table or the JSON, draw the figure.
// The program's main is only this plus its streams.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"
#include "report/files/series_file.h"
#include "report/formats/figure.h"
#include "report/outcome.h"

namespace corrsum::report {

/// Exit statuses: reported; a file missing, unreadable or malformed, or
/// the figure not written; the command line unusable (or a figure that
/// would replace an existing file without --force).
enum ExitStatus : int { kExitReported = 0, kExitBadInput = 1, kExitUsage = 2 };

/// What changes when several processes run the same series report, each
/// counting a share of every pass (see report/cluster): where the series
/// comes from, the engine, the surrogates, and who writes the figures.
/// Left empty, the run reads, counts and writes on its own.
struct SharedRun {
  /// Gives the series file read as readSeriesFile reads it.
  std::function<SeriesFile(const std::string& path, const SeriesReadOptions& options)> readSeries;
  /// The engine for `threads` threads.
  std::function<std::unique_ptr<CurveCounter>(int threads)> makeCounter;
  /// See SeriesOptions::takeSurrogates.
  std::function<std::vector<std::vector<float>>(std::span<const std::uint64_t> indices,
                                                const SeriesOptions::SurrogateDraw& draw)>
      takeSurrogates;
  /// False: --plot and --stp are neither checked nor written here.
  bool writesFigure = true;
};

/// The program's name, which begins each line it says on standard error.
inline constexpr std::string_view kReportProgram = "corrsum-report";

/// Appends `text` (a Failed's why, or a note) to `err` as one of the
/// program's messages: appendMessage(err, "c1.dat: cannot open: No such
/// file or directory") appends "corrsum-report: c1.dat: cannot open: No
/// such file or directory\n". Every message of a run goes through here.
void appendMessage(std::string& err, std::string_view text);

/// Writes a figure the run drew into `path`, a file the run creates (an
/// existing one is replaced only when `force`, the user's --force). False
/// when the figure could not be drawn or written, said on `err` as
/// "corrsum-report: PATH: reason".
bool writeFigure(const std::string& path, const Outcome<RenderedFigure>& figure, bool force, std::string& err);

/// Runs the report for `args` (the arguments after the program name) and
/// returns the exit status. The table (or JSON) goes to `out`; each failure
/// to `err` as one line "corrsum-report: FILE: reason". Progress, when
/// `progressFd` is a terminal, is written straight to it while the series
/// is counted.
int runReport(std::span<const std::string> args, std::string& out, std::string& err, int progressFd = -1,
              const SharedRun& shared = {});

/// Writes a run's `out` to standard output and `err` to standard error and
/// returns the status to exit with: `status`, or kExitBadInput when the
/// table could not be written (a full disk, a closed pipe), which is then
/// said on standard error as "PROGRAM: cannot write the table to standard
/// output". The programs' mains end with this.
int writeRunOutput(const char* program, const std::string& out, const std::string& err, int status);

}  // namespace corrsum::report
