// The end of the run: the output gate, the termination sequence and the
// normal end.
#pragma once

#include <string_view>

namespace corrsum {

/// Every record written to standard output or to a curve file is written
/// while this gate is held. A run that is ending takes the gate for good,
/// so nothing reaches either stream after its report. The gate is
/// recursive: a write that fails ends the run from inside its own hold.
class OutputGateHold {
 public:
  OutputGateHold();
  ~OutputGateHold();
  OutputGateHold(const OutputGateHold&) = delete;
  OutputGateHold& operator=(const OutputGateHold&) = delete;
};

/// Termination sequence, from any thread. The first thread to arrive ends
/// the run; a later one (a failing read racing a console event, say) waits
/// for that end and never writes. The ending thread takes the output gate,
/// waiting for it only briefly: a thread blocked while writing to a full
/// pipe holds it and is then left alone. It writes `systemLine` (when not
/// empty) on its own, then `report` in one write, both to standard error,
/// and ends the process with `exitStatus`, of which the platform keeps the
/// low eight bits (29 of 3221225501). Every record reached the system when
/// it was complete, so no output is pending: each connected file keeps what
/// was written and is released with the process. Never returns.
[[noreturn]] void terminateRun(std::string_view report, unsigned exitStatus, std::string_view systemLine = {});

/// The end of a run that returned to main with `exitStatus` (0 after the
/// last job): silent. It claims the end as the termination sequence does,
/// so a console event report already on its way still ends the process
/// alone, with its own status.
[[noreturn]] void endRunNormally(int exitStatus);

/// Where the termination sequence hands a finished report. The process's
/// own ending writes it to standard error and ends the process; a test puts
/// an ending of its own in place that keeps the report and throws, so that
/// a failing run can be watched inside the test's own process.
class RunEnding {
 public:
  virtual ~RunEnding() = default;
  /// Takes what would go to standard error and the exit status. Never
  /// returns: it throws.
  [[noreturn]] virtual void end(std::string_view systemLine, std::string_view report, unsigned exitStatus) = 0;
};

/// While this object lives, every termination sequence, on any thread,
/// goes to `ending` instead: the end of the run is not claimed, the output
/// gate not taken, nothing written and the process goes on. One at a time.
///
///   struct Thrown {};
///   struct Keep : RunEnding { [[noreturn]] void end(...) override { throw Thrown{}; } } keep;
///   RunEndingOverride inPlace(keep);
///   endRun(RunFailure{failures::fileNotFound, 7, "/x"});  // throws Thrown
class RunEndingOverride {
 public:
  explicit RunEndingOverride(RunEnding& ending);
  ~RunEndingOverride();
  RunEndingOverride(const RunEndingOverride&) = delete;
  RunEndingOverride& operator=(const RunEndingOverride&) = delete;

 private:
  RunEnding* before_;
};

}  // namespace corrsum
