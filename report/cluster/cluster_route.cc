#include "report/cluster/cluster_route.h"

#include <mpi.h>

#include <algorithm>

namespace corrsum::report {
namespace {

// MPI counts are ints: larger messages go in pieces of this many elements.
constexpr std::size_t kPiece = std::size_t{1} << 30;

void check(int code, const char* what) {
  if (code == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
  throw ClusterFailure(std::string(what) + " failed: " + std::string(text, static_cast<std::size_t>(length)));
}

template <typename T>
void broadcastInPieces(T* data, std::size_t count, MPI_Datatype type, const char* what, int root = 0) {
  for (std::size_t done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    check(MPI_Bcast(data + done, piece, type, root, MPI_COMM_WORLD), what);
  }
}

}  // namespace

ClusterRoute::ClusterRoute() {
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size");
}

void ClusterRoute::shareSeries(std::optional<SeriesFile>& file) {
  // The sizes first (-1 values: no series; -1 message: read whole), then
  // the texts and the values: what was read, with its header, even when
  // reading stopped.
  std::int64_t sizes[6] = {-1, 0, 0, -1, 0, 0};
  if (isRoot() && file) {
    const SeriesReadResult& series = file->value();
    sizes[0] = static_cast<std::int64_t>(series.values.size());
    sizes[1] = static_cast<std::int64_t>(series.header.size());
    sizes[2] = static_cast<std::int64_t>(series.fault.size());
    sizes[3] = file->ok() ? -1 : static_cast<std::int64_t>(file->why().size());
    sizes[4] = series.headerLine;
    sizes[5] = series.faultLine;
  }
  check(MPI_Bcast(sizes, 6, MPI_INT64_T, 0, MPI_COMM_WORLD), "broadcasting the series sizes");
  if (sizes[0] < 0) {
    file.reset();
    return;
  }
  SeriesReadResult series = isRoot() ? std::move(*file).value() : SeriesReadResult{};
  Failed failed = isRoot() && !file->ok() ? file->failure() : Failed{};
  series.values.resize(static_cast<std::size_t>(sizes[0]));
  series.header.resize(static_cast<std::size_t>(sizes[1]));
  series.fault.resize(static_cast<std::size_t>(sizes[2]));
  failed.why.resize(static_cast<std::size_t>(std::max<std::int64_t>(sizes[3], 0)));
  series.headerLine = static_cast<int>(sizes[4]);
  series.faultLine = static_cast<int>(sizes[5]);
  broadcastInPieces(series.header.data(), series.header.size(), MPI_CHAR, "broadcasting the series header");
  broadcastInPieces(series.fault.data(), series.fault.size(), MPI_CHAR, "broadcasting the series fault");
  broadcastInPieces(failed.why.data(), failed.why.size(), MPI_CHAR, "broadcasting the series message");
  broadcastInPieces(series.values.data(), series.values.size(), MPI_FLOAT, "broadcasting the series");
  if (sizes[3] < 0) {
    file.emplace(std::move(series));
  } else {
    file.emplace(std::move(failed), std::move(series));
  }
}

void ClusterRoute::shareSurrogate(std::vector<float>& values, int owner) {
  std::int64_t length = static_cast<std::int64_t>(values.size());
  check(MPI_Bcast(&length, 1, MPI_INT64_T, owner, MPI_COMM_WORLD), "broadcasting the surrogate length");
  values.resize(static_cast<std::size_t>(length));
  broadcastInPieces(values.data(), values.size(), MPI_FLOAT, "broadcasting a surrogate", owner);
}

void ClusterRoute::sumCells(std::span<std::int64_t> cells) {
  // The largest and the negated smallest count over the ranks in one call:
  // equal only when every rank sums the same number of cells.
  const std::int64_t count = static_cast<std::int64_t>(cells.size());
  std::int64_t bounds[2] = {count, -count};
  check(MPI_Allreduce(MPI_IN_PLACE, bounds, 2, MPI_INT64_T, MPI_MAX, MPI_COMM_WORLD), "comparing the cell counts");
  if (bounds[0] != count || -bounds[1] != count) {
    throw ClusterFailure("the ranks sum different passes: between " + std::to_string(-bounds[1]) + " and " +
                         std::to_string(bounds[0]) + " cells, rank " + std::to_string(rank_) + " has " +
                         std::to_string(count));
  }
  for (std::size_t done = 0; done < cells.size(); done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, cells.size() - done));
    check(MPI_Allreduce(MPI_IN_PLACE, cells.data() + done, piece, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD),
          "summing the cell counts");
  }
}

int ClusterRoute::shareStatus(int status) {
  int shared = status;
  check(MPI_Bcast(&shared, 1, MPI_INT, 0, MPI_COMM_WORLD), "broadcasting the exit status");
  return shared;
}

}  // namespace corrsum::report
