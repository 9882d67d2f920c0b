// What a series analysis tells the user on a terminal while it runs: before
// counting, how many pairs there are and about how long they take; then
// one line, rewritten a few times a second, with the stage, the share of
// all the analysis's pairs counted and the time left.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "report/analysis/series_analysis.h"
#include "report/analysis/series_curves.h"

namespace corrsum::report {

/// "45 s", "3 min 05 s", "2 h 07 min": seconds rounded to whole seconds
/// (to whole minutes from an hour on); "0 s" for less than half a second.
std::string durationText(double seconds);

/// The time left when a share `fraction` of the work took `elapsed`
/// seconds, at the same rate: nothing until at least 1 % is done and a
/// second has passed, which is when the rate says something.
/// timeLeft(0.25, 10) is 30.
std::optional<double> timeLeft(double fraction, double elapsed);

/// The progress line (without the carriage return): "curves: 12 % of all
/// pairs", "segment 2 of 4: 40 % of all pairs, about 1 min 10 s left",
/// "surrogate 3 of 19: 81 % of all pairs, about 12 s left". The percentage
/// is the fraction rounded down (so 100 % is shown only when all is
/// counted) and held within 0 to 100.
std::string progressLine(const AnalysisStage& stage, double fraction, std::optional<double> secondsLeft);

/// What is said before counting: "counting 1.23e+09 pairs (about 2 min 30 s
/// at this machine's rate)\n"; with a rate that makes it more than an
/// hour, a second line says how to make the run shorter. Without a rate,
/// the pairs alone.
std::string countPlanText(std::int64_t pairs, std::optional<double> pairsPerSecond);

/// Pairs a second for this analysis, measured by counting the curves of
/// the series's first values (a few million pairs, in well under a second);
/// nothing when that prefix is too short for the dimensions.
std::optional<double> measurePairRate(CurveCounter& engine, std::span<const float> values,
                                      const SeriesOptions& options);

/// Rewrites the progress line on `fd` four times a second from a thread of
/// its own, and clears it when stopped (or destroyed). The count comes from
/// a CountProgress that the counting updates as it goes; `total` is what it
/// will reach. When given `pairsPerSecond`, first writes countPlanText.
/// Shows nothing when `fd` is not a terminal (see shows), so pipes, files
/// and tests never see it.
class ProgressDisplay {
 public:
  ProgressDisplay(int fd, const CountProgress& progress, const AnalysisStage& stage, std::int64_t total,
                  std::optional<double> pairsPerSecond = std::nullopt);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;
  void stop();

  /// Whether a display on `fd` shows anything: `fd` is a terminal.
  static bool shows(int fd);

 private:
  void run();
  int fd_;
  const CountProgress& progress_;
  const AnalysisStage& stage_;
  std::int64_t total_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corrsum::report
