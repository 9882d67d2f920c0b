/*
 * Carries the report's data between the ranks of one MPI job over MPI_COMM_WORLD, turning every
 * failed MPI call into a ClusterFailure that names the step. Buffers longer than an int count go
 * as several messages of at most kPiece elements: broadcastInPieces does this for broadcasts, and
 * sendBytes and receiveBytes do it for point-to-point messages, sending a 64-bit length first so
 * the receiver can size its buffer. ReportWriter and ReportReader turn a ChannelReport into one
 * byte string and back in a fixed field order, so sendReport and receiveReport must keep the same
 * sequence. The collective methods broadcast sizes before contents, so the other ranks can resize
 * first.
 */
#include "report/cluster/cluster_route.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace corrsum::report {
namespace {

// MPI counts are ints: larger messages go in pieces of this many elements.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Returns at once on MPI_SUCCESS; otherwise asks MPI for the code's text and throws it after
// `what`. If that lookup fails too, length goes back to 0 so no partial text is used.
void check(int code, const char* what) {
  if (code == MPI_SUCCESS) return;
  char text[MPI_MAX_ERROR_STRING] = {};
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
  throw ClusterFailure(std::string(what) + " failed: " + std::string(text, static_cast<std::size_t>(length)));
}

// Each loop step is one MPI_Bcast, so every rank must pass the same count to make the same number
// of calls. Example: count = 2^31 + 5 gives pieces of 2^30, 2^30 and 5 elements; a count of 0
// makes no call. `data + done` steps in elements of T, matching the element counts given to MPI.
template <typename T>
void broadcastInPieces(T* data, std::size_t count, MPI_Datatype type, const char* what, int root = 0) {
  for (std::size_t done = 0; done < count; done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, count - done));
    check(MPI_Bcast(data + done, piece, type, root, MPI_COMM_WORLD), what);
  }
}

// Tags of the messages from one rank to rank 0: the failures gathered, and
// the channels' reports (each a length, then its bytes).
constexpr int kFailureTag = 1;
// Separate tags keep a rank's failure text and its reports from being taken by the wrong receive.
constexpr int kReportTag = 2;

// The length is always sent first, even for an empty string, and no data message follows a length
// of 0. MPI keeps the order of messages between one pair of ranks on one tag, so receiveBytes
// reads the length and then the pieces in turn.
void sendBytes(const std::string& bytes, int tag, const char* what) {
  std::int64_t length = static_cast<std::int64_t>(bytes.size());
  check(MPI_Send(&length, 1, MPI_INT64_T, 0, tag, MPI_COMM_WORLD), what);
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, bytes.size() - done));
    check(MPI_Send(bytes.data() + done, piece, MPI_CHAR, 0, tag, MPI_COMM_WORLD), what);
  }
}

// Mirrors sendBytes: it reads the length, refuses a negative one, sizes the string, and receives
// the same piece sizes the sender used, since both sides split the same length by kPiece.
std::string receiveBytes(int from, int tag, const char* what) {
  std::int64_t length = 0;
  check(MPI_Recv(&length, 1, MPI_INT64_T, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE), what);
  if (length < 0) throw ClusterFailure(std::string(what) + ": a negative length from rank " + std::to_string(from));
  std::string bytes(static_cast<std::size_t>(length), '\0');
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, bytes.size() - done));
    check(MPI_Recv(bytes.data() + done, piece, MPI_CHAR, from, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE), what);
  }
  return bytes;
}

// A channel's report as bytes: numbers as they are in memory (one binary
// on every rank, so the same layout), texts after their lengths.
class ReportWriter {
 public:
  // Appends the value's bytes as they are in memory, sizeof T per field: an int32 adds 4 bytes, a
  // double 8. The static_assert limits this to arithmetic types.
  template <typename T>
  void number(T value) {
    static_assert(std::is_arithmetic_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // The uint64 length comes first, so a text may hold any byte, including zeros.
  void text(const std::string& s) {
    number(static_cast<std::uint64_t>(s.size()));
    bytes_ += s;
  }
  // A one-byte flag, followed by the value only when there is one: an empty optional costs 1 byte,
  // a present double 9.
  void maybe(const std::optional<double>& x) {
    number(static_cast<std::uint8_t>(x.has_value()));
    if (x) number(*x);
  }
  void maybe(const std::optional<std::string>& s) {
    number(static_cast<std::uint8_t>(s.has_value()));
    if (s) text(*s);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads fields in the order ReportWriter wrote them, with at_ as the position; it holds a
// reference, so the string must outlive the reader. A read past the end throws ClusterFailure.
class ReportReader {
 public:
  explicit ReportReader(const std::string& bytes) : bytes_(bytes) {}
  template <typename T>
  T number() {
    static_assert(std::is_arithmetic_v<T>);
    T value{};
    take(&value, sizeof value);
    return value;
  }
  std::string text() {
    const std::uint64_t size = number<std::uint64_t>();
    // Compares with the bytes left rather than computing at_ + size, so a huge declared size
    // cannot overflow the sum.
    if (size > bytes_.size() - at_) fail();
    std::string s = bytes_.substr(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return s;
  }
  // Any non-zero flag byte counts as present.
  std::optional<double> maybeNumber() {
    if (number<std::uint8_t>() == 0) return std::nullopt;
    return number<double>();
  }
  std::optional<std::string> maybeText() {
    if (number<std::uint8_t>() == 0) return std::nullopt;
    return text();
  }
  // True once every byte has been read; receiveReport uses it to refuse trailing data.
  bool done() const { return at_ == bytes_.size(); }

 private:
  [[noreturn]] void fail() const { throw ClusterFailure("a channel's report arrived cut short"); }
  void take(void* to, std::size_t size) {
    if (size > bytes_.size() - at_) fail();
    std::memcpy(to, bytes_.data() + at_, size);
    at_ += size;
  }
  const std::string& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

// Reads this process's rank and the world size once, when the object is built.
ClusterRoute::ClusterRoute() {
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size");
}

void ClusterRoute::shareSeries(std::optional<SeriesFile>& file) {
  // The sizes first (-1 values: no series; -1 message: read whole), then
  // the texts and the values: what was read, with its header, even when
  // reading stopped.
  std::int64_t sizes[6] = {-1, 0, 0, -1, 0, 0};
  // Only rank 0 with a file fills the sizes; the others keep the defaults until the broadcast
  // gives them rank 0's, so sizes[0] = -1 afterwards means rank 0 had no file.
  if (isRoot() && file) {
    const SeriesReadResult& series = file->value();
    sizes[0] = static_cast<std::int64_t>(series.values.size());
    sizes[1] = static_cast<std::int64_t>(series.header.size());
    sizes[2] = static_cast<std::int64_t>(series.fault.size());
    // -1 marks a good read; otherwise this is the failure text's length, which may be 0, so 0 and
    // -1 differ.
    sizes[3] = file->ok() ? -1 : static_cast<std::int64_t>(file->why().size());
    sizes[4] = series.headerLine;
    sizes[5] = series.faultLine;
  }
  check(MPI_Bcast(sizes, 6, MPI_INT64_T, 0, MPI_COMM_WORLD), "broadcasting the series sizes");
  // Every rank returns here together, so none waits in a later broadcast.
  if (sizes[0] < 0) {
    file.reset();
    return;
  }
  // Rank 0 moves its read result out, and file is rebuilt by emplace below; the other ranks start
  // empty and are sized from the broadcast numbers.
  SeriesReadResult series = isRoot() ? std::move(*file).value() : SeriesReadResult{};
  Failed failed = isRoot() && !file->ok() ? file->failure() : Failed{};
  series.values.resize(static_cast<std::size_t>(sizes[0]));
  series.header.resize(static_cast<std::size_t>(sizes[1]));
  series.fault.resize(static_cast<std::size_t>(sizes[2]));
  // The max turns a good read's -1 into an empty message; broadcastInPieces then makes no call for
  // it, and since all ranks hold the same sizes, all skip it alike.
  failed.why.resize(static_cast<std::size_t>(std::max<std::int64_t>(sizes[3], 0)));
  series.headerLine = static_cast<int>(sizes[4]);
  series.faultLine = static_cast<int>(sizes[5]);
  // The four broadcasts run in this order on every rank; on rank 0 the resizes keep its data,
  // because they resize to its own sizes.
  broadcastInPieces(series.header.data(), series.header.size(), MPI_CHAR, "broadcasting the series header");
  broadcastInPieces(series.fault.data(), series.fault.size(), MPI_CHAR, "broadcasting the series fault");
  broadcastInPieces(failed.why.data(), failed.why.size(), MPI_CHAR, "broadcasting the series message");
  broadcastInPieces(series.values.data(), series.values.size(), MPI_FLOAT, "broadcasting the series");
  // Every rank rebuilds the same kind of SeriesFile: a good read, or a failure that carries what
  // was read.
  if (sizes[3] < 0) {
    file.emplace(std::move(series));
  } else {
    file.emplace(std::move(failed), std::move(series));
  }
}

// Only the owner's length is used; every other rank resizes to it, and its vector's contents are
// overwritten.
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
  // MAX over {count, -count} gives the largest count and minus the smallest. Example: counts 10
  // and 12 give {12, -10}, so the rank with 10 sees bounds[0] != 10 and the rank with 12 sees
  // -bounds[1] != 12. Every rank throws, and none starts the sums alone.
  std::int64_t bounds[2] = {count, -count};
  check(MPI_Allreduce(MPI_IN_PLACE, bounds, 2, MPI_INT64_T, MPI_MAX, MPI_COMM_WORLD), "comparing the cell counts");
  if (bounds[0] != count || -bounds[1] != count) {
    throw ClusterFailure("the ranks sum different passes: between " + std::to_string(-bounds[1]) + " and " +
                         std::to_string(bounds[0]) + " cells, rank " + std::to_string(rank_) + " has " +
                         std::to_string(count));
  }
  // With equal counts, every rank runs the same number of pieces; int64 sums come out the same in
  // any order.
  for (std::size_t done = 0; done < cells.size(); done += kPiece) {
    const int piece = static_cast<int>(std::min(kPiece, cells.size() - done));
    check(MPI_Allreduce(MPI_IN_PLACE, cells.data() + done, piece, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD),
          "summing the cell counts");
  }
}

// Whatever the other ranks pass is replaced by rank 0's value.
int ClusterRoute::shareStatus(int status) {
  int shared = status;
  check(MPI_Bcast(&shared, 1, MPI_INT, 0, MPI_COMM_WORLD), "broadcasting the exit status");
  return shared;
}

// Size first, then contents, rooted at rank 0.
void ClusterRoute::shareText(std::string& text) {
  std::int64_t size = static_cast<std::int64_t>(text.size());
  check(MPI_Bcast(&size, 1, MPI_INT64_T, 0, MPI_COMM_WORLD), "broadcasting the file's size");
  text.resize(static_cast<std::size_t>(size));
  broadcastInPieces(text.data(), text.size(), MPI_CHAR, "broadcasting the file");
}

std::vector<std::string> ClusterRoute::gatherTexts(const std::string& mine) {
  // The lengths first, so that only ranks with something to say send it.
  std::int64_t length = static_cast<std::int64_t>(mine.size());
  // Only rank 0 gets a receive buffer; MPI_Gather reads its receive arguments on the root alone.
  std::vector<std::int64_t> lengths(isRoot() ? static_cast<std::size_t>(size_) : 0);
  check(MPI_Gather(&length, 1, MPI_INT64_T, lengths.data(), 1, MPI_INT64_T, 0, MPI_COMM_WORLD),
        "gathering the ranks' failures");
  // A rank sends only when it has text, and rank 0 receives only from ranks whose gathered length
  // is positive; both decide from the same number, so every send has a matching receive.
  if (!isRoot()) {
    if (length > 0) sendBytes(mine, kFailureTag, "sending this rank's failure");
    return {};
  }
  std::vector<std::string> texts(static_cast<std::size_t>(size_));
  // Rank 0's own text is copied, not sent.
  texts[0] = mine;
  for (int r = 1; r < size_; ++r) {
    if (lengths[static_cast<std::size_t>(r)] > 0) {
      texts[static_cast<std::size_t>(r)] = receiveBytes(r, kFailureTag, "receiving a rank's failure");
    }
  }
  return texts;
}

// The field order here is the message format: receiveReport reads the same fields in the same
// order, so adding or moving a field means changing both. Integers are cast to fixed widths so
// both sides agree on their sizes.
void ClusterRoute::sendReport(const ChannelReport& report) {
  ReportWriter w;
  const ChannelSummary& s = report.summary;
  w.text(s.channel.name);
  w.number(static_cast<std::int32_t>(s.channel.column));
  w.maybe(s.failure);
  w.number(static_cast<std::int64_t>(s.length));
  w.number(static_cast<std::int32_t>(s.delay));
  w.number(static_cast<std::int32_t>(s.theiler));
  w.maybe(s.d);
  w.number(s.uncertainty);
  w.maybe(s.takensD);
  w.maybe(s.p);
  // The band goes as two optional doubles; receiveReport restores it only when both are present.
  w.maybe(s.band ? std::optional<double>(s.band->first) : std::nullopt);
  w.maybe(s.band ? std::optional<double>(s.band->second) : std::nullopt);
  // The conclusion goes as its int32 value; the reader checks its range.
  w.number(static_cast<std::int32_t>(s.conclusion));
  w.text(s.verdict);
  w.text(report.messages);
  w.text(report.jsonLine);
  // A figure that could not be drawn goes as its reason, with no bytes.
  w.text(report.figure ? report.figure->bytes : std::string());
  w.text(report.figure ? std::string() : report.figure.why());
  w.number(report.figure->width);
  w.number(report.figure->height);
  sendBytes(w.bytes(), kReportTag, "sending a channel's report");
}

ChannelReport ClusterRoute::receiveReport(int from) {
  const std::string bytes = receiveBytes(from, kReportTag, "receiving a channel's report");
  ReportReader r(bytes);
  ChannelReport report;
  ChannelSummary& s = report.summary;
  s.channel.name = r.text();
  s.channel.column = r.number<std::int32_t>();
  s.failure = r.maybeText();
  s.length = r.number<std::int64_t>();
  s.delay = r.number<std::int32_t>();
  s.theiler = r.number<std::int32_t>();
  s.d = r.maybeNumber();
  s.uncertainty = r.number<double>();
  s.takensD = r.maybeNumber();
  s.p = r.maybeNumber();
  const std::optional<double> low = r.maybeNumber();
  const std::optional<double> high = r.maybeNumber();
  if (low && high) s.band = std::pair{*low, *high};
  const std::int32_t conclusion = r.number<std::int32_t>();
  // Refuses values below 0 or above Conclusion::undetermined, the range the cast below relies on.
  if (conclusion < 0 || conclusion > static_cast<std::int32_t>(Conclusion::undetermined)) {
    throw ClusterFailure("a channel's report from rank " + std::to_string(from) + " has no conclusion");
  }
  s.conclusion = static_cast<Conclusion>(conclusion);
  s.verdict = r.text();
  report.messages = r.text();
  report.jsonLine = r.text();
  RenderedFigure figure;
  figure.bytes = r.text();
  // An empty failure text means the figure was drawn; otherwise the bytes and sizes read for it
  // are dropped.
  const std::string figureFailure = r.text();
  figure.width = r.number<double>();
  figure.height = r.number<double>();
  report.figure = figureFailure.empty() ? Outcome<RenderedFigure>(std::move(figure))
                                        : Outcome<RenderedFigure>(Failed{figureFailure});
  // Bytes left over mean the reader and writer disagree on the layout, so the report is refused.
  if (!r.done()) throw ClusterFailure("a channel's report from rank " + std::to_string(from) + " is longer than one");
  return report;
}

}  // namespace corrsum::report
