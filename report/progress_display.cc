#include "report/progress_display.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace corrsum::report {
namespace {

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a progress line is not worth a failure
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ProgressDisplay::ProgressDisplay(int fd, const CountProgress& progress, std::int64_t total)
    : fd_(fd), progress_(progress), total_(total) {
  if (::isatty(fd_) == 1 && total_ > 0) thread_ = std::thread([this] { run(); });
}

ProgressDisplay::~ProgressDisplay() { stop(); }

void ProgressDisplay::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ProgressDisplay::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  int shown = -1;
  while (!stopping_) {
    const double done = progress_.pairsCounted();
    const int percent = static_cast<int>(100.0 * done / static_cast<double>(total_));
    if (percent != shown) {
      char line[64];
      std::snprintf(line, sizeof line, "\rcounting pairs: %3d %%", percent > 100 ? 100 : percent);
      writeAll(fd_, line);
      shown = percent;
    }
    wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
  }
  if (shown >= 0) writeAll(fd_, "\r                      \r");
}

}  // namespace corrsum::report
