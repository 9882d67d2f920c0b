// The messages between the processes of one MPI job that share a series
// report: rank 0 reads the series file, each rank draws some surrogates, every rank
// counts its share of each pass, and the 64-bit cell counts are summed
// exactly on every rank. A run of several channels has rank 0's file
// text on every rank and, when the ranks analyse whole channels, each
// channel's report sent to rank 0. Every call here but sendReport and
// receiveReport (rank to rank 0) is collective over MPI_COMM_WORLD: each
// rank makes the same calls in the same order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/channels.h"
#include "report/files/series_file.h"

namespace corrsum::report {

/// A message that could not be exchanged, or ranks that no longer agree
/// on what they count. The job cannot go on; the program ends it.
class ClusterFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The job's ranks after MPI is started (MPI_Init_thread with at least
/// MPI_THREAD_FUNNELED, errors returned rather than fatal). Every method
/// throws ClusterFailure when MPI reports an error (or, receiving a
/// channel's report, when the message is not one).
class ClusterRoute {
 public:
  ClusterRoute();

  int rank() const { return rank_; }
  int size() const { return size_; }
  bool isRoot() const { return rank_ == 0; }

  /// Rank 0: hands every rank the series file as it read it (values,
  /// header and its line, fault and message), or nothing when the run
  /// ended before reading it (a figure that exists, say); every other
  /// rank's `file` becomes the same. Large series go in pieces of at most
  /// 1 GiB, so any length fits MPI's int counts.
  void shareSeries(std::optional<SeriesFile>& file);

  /// Every rank's `values` become rank `owner`'s, the rank that drew this
  /// surrogate. All ranks of a job run one binary with one FFTW, whose
  /// estimated plans are the same on each, so a surrogate drawn on any of
  /// them is the one a single process draws.
  void shareSurrogate(std::vector<float>& values, int owner);

  /// Sums `cells` over the ranks, in place on every rank: 64-bit integer
  /// sums, so the order of the ranks never changes a count. Throws when
  /// the ranks hand different numbers of cells (they would be summing
  /// different passes).
  void sumCells(std::span<std::int64_t> cells);

  /// Rank 0's `status`, on every rank.
  int shareStatus(int status);

  /// Rank 0's `text` (a whole series file's bytes), on every rank; in
  /// pieces of at most 1 GiB.
  void shareText(std::string& text);

  /// Every rank's `mine` on rank 0, by rank (the other ranks get nothing
  /// back): how a run of whole channels learns which ranks failed.
  std::vector<std::string> gatherTexts(const std::string& mine);

  /// One channel's report from this rank to rank 0, and its receipt there
  /// from rank `from`: the channel, its summary to the bit (the numbers
  /// go as their bytes), its messages, JSON line and figure. A rank's
  /// reports arrive in the order it sent them.
  void sendReport(const ChannelReport& report);
  ChannelReport receiveReport(int from);

 private:
  int rank_ = 0;
  int size_ = 1;
};

}  // namespace corrsum::report
