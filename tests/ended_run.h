// Code that ends the run, watched inside the test's own process: the end
// is handed to an ending that keeps the report and throws it back here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "failure/run_end.h"

namespace corrsum::testing {

/// What the termination sequence would have written and its exit status.
struct EndedRun {
  std::string systemLine;
  std::string report;
  unsigned exitStatus = 0;
};

/// Runs `body`; returns how it ended the run, or nothing when it returned.
/// The process, its output gate and its end stay untouched either way.
inline std::optional<EndedRun> runEndOf(const std::function<void()>& body) {
  struct Throwing : RunEnding {
    [[noreturn]] void end(std::string_view systemLine, std::string_view report, unsigned exitStatus) override {
      throw EndedRun{std::string(systemLine), std::string(report), exitStatus};
    }
  } throwing;
  RunEndingOverride inPlace(throwing);
  try {
    body();
  } catch (const EndedRun& ended) {
    return ended;
  }
  return std::nullopt;
}

}  // namespace corrsum::testing
