// corrsum-report-mpi: corrsum-report's series mode with every pass of pair
// counting shared among the ranks of an MPI job. Every rank runs the same
// analysis on the same series (from rank 0) and surrogates (each drawn on
// one rank and handed to the others) and counts
// its share of each pass's lags; the cell counts are summed exactly, so
// each rank holds the very counts one process would, and the report does
// not depend on the number of ranks. Rank 0 alone reads files, prints and
// writes the figure; every rank exits with rank 0's status.
//
// A sibling of corrsum-report rather than an option of it, so that the
// plain program never needs MPI's libraries at run time.
#include <mpi.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/cluster/cluster_route.h"
#include "report/files/figure_file.h"
#include "report/report_arguments.h"
#include "report/report_run.h"
#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"
#include "report/files/series_file.h"

namespace {

using namespace corrsum::report;

constexpr const char* kProgram = "corrsum-report-mpi";

// A message that could not be exchanged ends the whole job at once, every
// rank with a non-zero status: a rank going on alone would wait forever, or
// report counts that lack another rank's share. Called here, in the
// program, so that no exception crosses the report's code.
[[noreturn]] void endJob(const ClusterRoute& route, const char* why) {
  std::fprintf(stderr, "%s: rank %d of %d: %s; ending the job\n", kProgram, route.rank(), route.size(), why);
  std::fflush(stderr);
  MPI_Abort(MPI_COMM_WORLD, kExitBadInput);
  std::_Exit(kExitBadInput);
}

// Runs `exchange` (a call of the route), or ends the job when it fails.
template <typename Exchange>
auto orEndJob(const ClusterRoute& route, Exchange&& exchange) {
  try {
    return exchange();
  } catch (const ClusterFailure& failure) {
    endJob(route, failure.what());
  }
}

// The run of one rank; the report's text in `out` and `err` (printed by
// rank 0 only) and the status.
int runRank(ClusterRoute& route, const std::vector<std::string>& args, std::string& out, std::string& err) {
  const ArgumentsResult parsed = parseReportArguments(args);
  const bool series = parsed.arguments && parsed.arguments->seriesMode();
  // Curve files, --help, --version and an unusable command line take no
  // counting: rank 0 answers them alone.
  if (!series) return route.isRoot() ? runReport(args, out, err, STDERR_FILENO) : kExitReported;

  SharedRun shared;
  shared.makeCounter = [&](int threads) {
    return std::make_unique<CurveCounter>(threads, route.rank(), route.size(), [&](std::span<std::int64_t> cells) {
      orEndJob(route, [&] { route.sumCells(cells); });
      return true;
    });
  };
  // Surrogate k is drawn on rank k mod size, on that rank's threads, and
  // handed to the others: its stream depends on the seed and k alone, and
  // every rank runs this binary with the same FFTW, so it is the surrogate
  // one process would draw.
  shared.takeSurrogates = [&](std::span<const std::uint64_t> indices, const SeriesOptions::SurrogateDraw& draw) {
    const auto owner = [&](std::uint64_t k) { return static_cast<int>(k % static_cast<std::uint64_t>(route.size())); };
    std::vector<std::uint64_t> mine;
    for (std::uint64_t k : indices) {
      if (owner(k) == route.rank()) mine.push_back(k);
    }
    std::vector<std::vector<float>> drawn = draw(mine);
    std::vector<std::vector<float>> all(indices.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (owner(indices[i]) == route.rank()) all[i] = std::move(drawn[next++]);
      orEndJob(route, [&] { route.shareSurrogate(all[i], owner(indices[i])); });
    }
    return all;
  };
  if (route.isRoot()) {
    bool seriesShared = false;
    shared.readSeries = [&](const std::string& path, const SeriesReadOptions& options) {
      std::optional<SeriesFile> file = readSeriesFile(path, options);
      orEndJob(route, [&] { route.shareSeries(file); });
      seriesShared = true;
      return std::move(*file);
    };
    const int status = runReport(args, out, err, STDERR_FILENO, shared);
    // The others wait for the series even when this rank ended before
    // reading it (a figure that exists, say).
    if (!seriesShared) {
      std::optional<SeriesFile> none;
      orEndJob(route, [&] { route.shareSeries(none); });
    }
    return status;
  }
  std::optional<SeriesFile> file;
  orEndJob(route, [&] { route.shareSeries(file); });
  // Rank 0 has reported why there is no series.
  if (!file) return kExitBadInput;
  // The same file as rank 0's, so the same report follows: a series that
  // could not be read ends this rank's run as it ends rank 0's, and only
  // rank 0 says so.
  shared.readSeries = [&](const std::string&, const SeriesReadOptions&) { return std::move(*file); };
  shared.writesFigure = false;
  return runReport(args, out, err, -1, shared);
}

}  // namespace

int main(int argc, char** argv) {
  int provided = MPI_THREAD_SINGLE;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::fprintf(stderr, "%s: MPI could not be started\n", kProgram);
    return kExitBadInput;
  }
  // Errors come back to the route, which names what failed; endJob then
  // ends the job.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  std::optional<ClusterRoute> started;
  try {
    started.emplace();
  } catch (const ClusterFailure& failure) {
    std::fprintf(stderr, "%s: %s\n", kProgram, failure.what());
    MPI_Abort(MPI_COMM_WORLD, kExitBadInput);
    return kExitBadInput;
  }
  ClusterRoute& route = *started;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  std::string err;
  int status = kExitReported;
  try {
    status = runRank(route, args, out, err);
  } catch (const std::bad_alloc&) {
    // As corrsum-report says it, in one line and with a failed status,
    // never std::terminate's abort; the rank that ran short names itself,
    // and the job ends, as the others would wait for it forever.
    removePendingFigure();
    endJob(route, "not enough memory for the analysis");
  }
  if (route.isRoot()) status = writeRunOutput(kProgram, out, err, status);
  status = orEndJob(route, [&] { return route.shareStatus(status); });
  MPI_Finalize();
  return status;
}
