// corrsum-report-mpi: corrsum-report's series mode with every pass of pair
// counting shared among the ranks of an MPI job. Every rank runs the same
// analysis on the same series (from rank 0) and surrogates (each drawn on
// one rank and handed to the others) and counts
// its share of each pass's lags; the cell counts are summed exactly, so
// each rank holds the very counts one process would, and the report does
// not depend on the number of ranks. Rank 0 alone reads files, prints and
// writes the figure; every rank exits with rank 0's status. A run of
// several channels (--column all or a list) spreads whole channels over
// the ranks when there are at least as many channels as ranks, and shares
// each channel's passes when there are fewer (see runChannels).
//
// A sibling of corrsum-report rather than an option of it, so that the
// plain program never needs MPI's libraries at run time.
#include <mpi.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "report/channels.h"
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
[[noreturn]] void endJob(const ClusterRoute& route, const ClusterFailure& failure) {
  std::fprintf(stderr, "%s: rank %d of %d: %s; ending the job\n", kProgram, route.rank(), route.size(),
               failure.what());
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
    endJob(route, failure);
  }
}

// Every pass of the counting shared among the ranks: the engine counts
// this rank's share of the lags and the cell counts are summed over the
// ranks; surrogate k is drawn on rank k mod size, on that rank's threads,
// and handed to the others: its stream depends on the seed and k alone,
// and every rank runs this binary with the same FFTW, so it is the
// surrogate one process would draw.
SharedRun sharedCounting(ClusterRoute& route) {
  SharedRun shared;
  shared.makeCounter = [&route](int threads) {
    return std::make_unique<CurveCounter>(threads, route.rank(), route.size(), [&route](std::span<std::int64_t> cells) {
      orEndJob(route, [&] { route.sumCells(cells); });
      return true;
    });
  };
  shared.takeSurrogates = [&route](std::span<const std::uint64_t> indices, const SeriesOptions::SurrogateDraw& draw) {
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
  return shared;
}

// What a rank that could not go on says of it, in one line's words.
std::string failureOf(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  std::string what = e.what();
  for (char& c : what) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return what;
}

// A run of several channels (--column all or a list). Rank 0 reads the
// file and checks the run as one process does, and every rank takes the
// channels from its text. With at least as many channels as ranks, each
// rank analyses whole channels (channel c on rank c mod size) with an
// engine of its own, and rank 0 gathers their reports; with fewer, the
// channels are analysed one after another with every pass shared, as the
// report of one series is. Either way each channel's report is the one a
// single process makes, and rank 0 prints them in the channels' order.
int runChannels(ClusterRoute& route, const ReportArguments& arguments, std::string& out, std::string& err) {
  ChannelPlan plan;
  int status = route.isRoot() ? planChannels(arguments, true, plan, err) : kExitReported;
  status = orEndJob(route, [&] { return route.shareStatus(status); });
  if (status != kExitReported) return status;
  orEndJob(route, [&] { route.shareText(plan.text); });
  if (!route.isRoot()) plan.channels = chooseChannels(arguments.column, seriesColumns(plan.text)).value();
  const std::size_t count = plan.channels.size();
  const std::size_t ranks = static_cast<std::size_t>(route.size());
  const std::size_t rank = static_cast<std::size_t>(route.rank());
  const bool figures = !arguments.plotPath.empty();
  const int progressFd = route.isRoot() ? STDERR_FILENO : -1;
  std::optional<double> pairRate;

  if (count < ranks) {
    const SharedRun shared = sharedCounting(route);
    std::vector<ChannelReport> reports;
    std::unique_ptr<CurveCounter> engine;
    // A rank that fails here leaves the others inside a pass it will
    // never join: the job ends at once, with the reason said.
    try {
      engine = shared.makeCounter(arguments.threads);
      for (const ChannelName& channel : plan.channels) {
        reports.push_back(reportChannel(arguments, plan.text, channel, *engine, pairRate, progressFd, shared,
                                        figures && route.isRoot()));
      }
    } catch (const std::exception& e) {
      endJob(route, ClusterFailure(failureOf(e)));
    }
    return route.isRoot() ? finishChannels(arguments, plan, reports, engine.get(), out, err) : kExitReported;
  }

  // Whole channels: a rank's failure is held until every rank has
  // analysed its channels, then said by rank 0, and no report is sent.
  std::vector<ChannelReport> mine;
  std::unique_ptr<CurveCounter> engine;
  std::string failure;
  std::size_t current = rank;
  try {
    engine = std::make_unique<CurveCounter>(arguments.threads);
    for (; current < count; current += ranks) {
      mine.push_back(reportChannel(arguments, plan.text, plan.channels[current], *engine, pairRate, progressFd,
                                   SharedRun{}, figures));
    }
  } catch (const std::exception& e) {
    failure = (current < count ? "column " + plan.channels[current].name + ": " : std::string()) + failureOf(e);
    mine.clear();
  }
  const std::vector<std::string> failures = orEndJob(route, [&] { return route.gatherTexts(failure); });
  int go = kExitReported;
  for (std::size_t r = 0; r < failures.size(); ++r) {
    if (failures[r].empty()) continue;
    err += std::string(kProgram) + ": rank " + std::to_string(r) + " of " + std::to_string(ranks) + ": " +
           failures[r] + "\n";
    go = kExitBadInput;
  }
  go = orEndJob(route, [&] { return route.shareStatus(go); });
  if (go != kExitReported) return go;
  if (!route.isRoot()) {
    for (const ChannelReport& report : mine) orEndJob(route, [&] { route.sendReport(report); });
    return kExitReported;
  }
  std::vector<ChannelReport> reports(count);
  for (std::size_t c = 0; c < count; ++c) {
    const int owner = static_cast<int>(c % ranks);
    if (owner == 0) {
      reports[c] = std::move(mine[c / ranks]);
    } else {
      reports[c] = orEndJob(route, [&] { return route.receiveReport(owner); });
    }
  }
  return finishChannels(arguments, plan, reports, engine.get(), out, err);
}

// The run of one rank; the report's text in `out` and `err` (printed by
// rank 0 only) and the status.
int runRank(ClusterRoute& route, const std::vector<std::string>& args, std::string& out, std::string& err) {
  const ArgumentsResult parsed = parseReportArguments(args);
  const bool series = parsed.arguments && parsed.arguments->seriesMode();
  // Curve files, --help, --version and an unusable command line take no
  // counting: rank 0 answers them alone.
  if (!series) return route.isRoot() ? runReport(args, out, err, STDERR_FILENO) : kExitReported;
  if (selectsChannels(parsed.arguments->column)) return runChannels(route, *parsed.arguments, out, err);

  SharedRun shared = sharedCounting(route);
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
  // A rank that cannot go on (out of memory, threads that cannot start)
  // where the others wait for it in a collective call ends the job with
  // the reason said, rather than leaving them waiting or dumping core.
  int status = kExitBadInput;
  try {
    status = runRank(route, args, out, err);
  } catch (const std::exception& e) {
    // A figure this rank was writing is not left half-written beside it.
    removePendingFigure();
    endJob(route, ClusterFailure(failureOf(e)));
  }
  if (route.isRoot()) status = writeRunOutput(kProgram, out, err, status);
  status = orEndJob(route, [&] { return route.shareStatus(status); });
  MPI_Finalize();
  return status;
}
