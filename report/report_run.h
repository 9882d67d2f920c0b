// One run of corrsum-report: parse the command line, read the curve files
// or the series, analyse, print the table or the JSON, draw the figure.
// The program's main is only this plus its streams.
#pragma once

#include <span>
#include <string>

namespace corrsum::report {

/// Exit statuses: reported; a file missing, unreadable or malformed, or
/// the figure not written; the command line unusable (or a figure that
/// would replace an existing file without --force).
enum ExitStatus : int { kExitReported = 0, kExitBadInput = 1, kExitUsage = 2 };

/// Runs the report for `args` (the arguments after the program name) and
/// returns the exit status. The table (or JSON) goes to `out`; each failure
/// to `err` as one line "corrsum-report: FILE: reason". Progress, when
/// `progressFd` is a terminal, is written straight to it while the series
/// is counted.
int runReport(std::span<const std::string> args, std::string& out, std::string& err, int progressFd = -1);

}  // namespace corrsum::report
