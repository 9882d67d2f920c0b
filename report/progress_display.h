// The percentage of pairs counted, shown on standard error while a series
// is analysed, when standard error is a terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "report/series_curves.h"

namespace corrsum::report {

/// Rewrites one line "counting pairs: 42 %" on `fd` four times a second from
/// a thread of its own, and clears it when stopped (or destroyed). The
/// count comes from a CountProgress that the counting updates as it goes
/// (within a pass too); `total` is what it will reach. Shows nothing when `fd` is not a terminal, so
/// pipes, files and tests never see it.
class ProgressDisplay {
 public:
  ProgressDisplay(int fd, const CountProgress& progress, std::int64_t total);
  ~ProgressDisplay();
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;
  void stop();

 private:
  void run();
  int fd_;
  const CountProgress& progress_;
  std::int64_t total_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corrsum::report
