/*
 * Tells a terminal user about the counting. measurePairRate times a short calibration count, and
 * countPlanText turns the planned pairs and that rate into an opening estimate. ProgressDisplay
 * writes that estimate, then starts a thread that every 250 ms reads the shared CountProgress and
 * AnalysisStage, builds a line with progressLine, timeLeft and durationText, and rewrites it in
 * place after a carriage return. stop sets the flag under the mutex and wakes the thread, which
 * clears its line and ends. The progress and stage are held by reference, so they must outlive the
 * display.
 */
#include "report/progress_display.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/pair_counter.h"
#include "report/analysis/series_analysis.h"

namespace corrsum::report {
namespace {

// Pairs of the calibration: enough that the counter's start-up is a small
// part of the time, few enough to take well under a second.
constexpr double kCalibrationPairs = 4.0e6;
constexpr double kLongRun = 3600.0;  // seconds: from here on, say how to shorten

// A single write may take only part of the text, so this loops until everything is written. It
// gives up silently on an error or a zero-byte write.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a progress line is not worth a failure
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string durationText(double seconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, is treated as zero
  // like a negative value.
  if (!(seconds >= 0.0)) seconds = 0.0;
  // The cap keeps the rounded value inside long long, so llround never overflows.
  const long long s = std::llround(std::min(seconds, 1.0e12));
  char text[64];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%lld s", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else {
    // From an hour on, the time is rounded to the nearest minute: 7629 s gives m = 7659 / 60 =
    // 127, which prints as "2 h 07 min".
    const long long m = (s + 30) / 60;
    std::snprintf(text, sizeof text, "%lld h %02lld min", m / 60, m % 60);
  }
  return text;
}

std::optional<double> timeLeft(double fraction, double elapsed) {
  // NaN in either argument also fails these tests and gives nothing.
  if (!(fraction >= 0.01) || !(elapsed >= 1.0)) return std::nullopt;
  if (fraction >= 1.0) return 0.0;
  // The same rate applied to the rest: 40 % done in 20 s leaves 20 * 0.6 / 0.4 = 30 s.
  return elapsed * (1.0 - fraction) / fraction;
}

std::string progressLine(const AnalysisStage& stage, double fraction, std::optional<double> secondsLeft) {
  std::string line;
  const int index = stage.index.load();
  const int count = stage.count.load();
  switch (stage.kind.load()) {
    case AnalysisStage::kSegments:
      line = "segment " + std::to_string(index) + " of " + std::to_string(count);
      break;
    case AnalysisStage::kSurrogates:
      line = "surrogate " + std::to_string(index) + " of " + std::to_string(count);
      break;
    default:
      line = "curves";
      break;
  }
  // An infinite or NaN fraction, as from dividing by a zero plan, is shown as 0 %.
  const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  // Rounding down: 0.999 shows as 99 %.
  const int percent = static_cast<int>(std::floor(100.0 * share));
  line += ": " + std::to_string(percent) + " % of all pairs";
  if (secondsLeft) line += ", about " + durationText(*secondsLeft) + " left";
  return line;
}

std::string countPlanText(std::int64_t pairs, std::optional<double> pairsPerSecond) {
  char count[32];
  // %.3g gives three significant digits, so 1234567890 pairs print as "1.23e+09".
  std::snprintf(count, sizeof count, "%.3g", static_cast<double>(pairs));
  // Up to: the later passes count only the scales the data's curves show
  // they need, which the plan learns as it goes.
  std::string text = std::string("counting up to ") + count + " pairs";
  // With no rate, or a zero, negative or NaN one, only the count is said.
  if (!pairsPerSecond || !(*pairsPerSecond > 0.0)) return text + "\n";
  const double seconds = static_cast<double>(pairs) / *pairsPerSecond;
  text += " (up to about " + durationText(seconds) + " at this machine's rate)\n";
  // The advice is added only when the estimate exceeds kLongRun, which is one hour.
  if (seconds > kLongRun) {
    text += "this run takes more than an hour: fewer values (--points; the pairs fall with the square), fewer "
            "surrogates (--surrogates) or several processes (mpirun -np K corrsum-report-mpi) shorten it\n";
  }
  return text;
}

std::optional<double> measurePairRate(CurveCounter& engine, std::span<const float> values,
                                      const SeriesOptions& options) {
  // Without dimensions or a positive delay there is nothing to time.
  if (options.dims.empty() || options.delay < 1) return std::nullopt;
  // Pairs grow with the square of the values, so taking about sqrt(2 * 4e6), roughly 2828, values
  // gives close to kCalibrationPairs pairs.
  const std::size_t take = std::min<std::size_t>(values.size(),
                                                 static_cast<std::size_t>(std::sqrt(2.0 * kCalibrationPairs)));
  const std::int64_t pairs = pairsOfPass(static_cast<std::int64_t>(take), options.delay, options.dims);
  const int largest = options.dims.largest();
  // Nothing is returned when the prefix yields no pairs or too few paired vectors for the largest
  // dimension, since timing such a pass would give no usable rate.
  if (pairs <= 0 || lastPairedVector(static_cast<std::int32_t>(take), largest, options.delay) < 2) {
    return std::nullopt;
  }
  const auto start = std::chrono::steady_clock::now();
  engine.curves(values.first(take), options.delay, options.dims);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A clock too coarse to see the pass gives zero seconds, and nothing is returned rather than an
  // infinite rate.
  if (!(seconds > 0.0)) return std::nullopt;
  return static_cast<double>(pairs) / seconds;
}

ProgressDisplay::ProgressDisplay(int fd, const CountProgress& progress, const AnalysisStage& stage,
                                 std::int64_t total, std::optional<double> pairsPerSecond)
    : fd_(fd), progress_(progress), stage_(stage), total_(total), start_(std::chrono::steady_clock::now()) {
  // When the fd is not a terminal, or there is nothing to count, neither the plan text nor the
  // thread is started, and stop then has nothing to join.
  if (!shows(fd_) || total_ <= 0) return;
  writeAll(fd_, countPlanText(total_, pairsPerSecond));
  thread_ = std::thread([this] { run(); });
}

ProgressDisplay::~ProgressDisplay() { stop(); }

bool ProgressDisplay::shows(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

// The flag is set under the mutex so the thread cannot miss it between checking it and starting to
// wait.
void ProgressDisplay::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The joinable check lets stop run twice, once explicitly and again from the destructor, and do
  // nothing when no thread was started.
  if (thread_.joinable()) thread_.join();
}

void ProgressDisplay::run() {
  // The thread holds the mutex except while waiting, so stop's lock waits for any line that is
  // being written to finish.
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t shownLength = 0;
  while (!stopping_) {
    // The analysis revises the plan as it learns what its passes cost.
    const std::int64_t planned = progress_.plannedPairs.load();
    // The current plan is the divisor when it is positive; otherwise the total given at
    // construction is used.
    const double fraction = progress_.pairsCounted() / static_cast<double>(planned > 0 ? planned : total_);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string line = progressLine(stage_, fraction, timeLeft(fraction, elapsed));
    // Spaces over what a longer line before left behind.
    const std::size_t length = line.size();
    // Example: a 30-character line followed by a 25-character one gets 5 spaces, so no characters
    // from the old line remain.
    if (length < shownLength) line.append(shownLength - length, ' ');
    writeAll(fd_, "\r" + line);
    shownLength = length;
    // With the predicate, a notify from stop ends the wait at once instead of after the full 250
    // ms.
    wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
  }
  // The last line is overwritten with spaces and the cursor is returned to the line's start, so
  // later output begins on a clean line.
  if (shownLength > 0) writeAll(fd_, "\r" + std::string(shownLength, ' ') + "\r");
}

}  // namespace corrsum::report
