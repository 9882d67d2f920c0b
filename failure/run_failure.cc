/*
 * Turns a failure into report text and ends the run through terminateRun. endRun fills the catalog
 * text's placeholders, puts any system-error line first, and adds a traceback block for severe
 * codes. A terminate handler is installed once; it sends an uncaught bad_alloc to the
 * memory-shortage end and passes anything else to the handler that was in place before.
 */
#include "failure/run_failure.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "failure/run_end.h"
#include "failure/traceback_block.h"

namespace corrsum {

std::string formatReportLine(const RunFailure& failure) {
  std::string line(kReportPrefix);
  line += ": ";
  line += severityWord(failure.code.severity());
  line += " (";
  line += std::to_string(failure.code.number());
  line += "): ";
  std::string_view text = catalogText(failure.code);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' that is not followed by d or s, or is the last character, is copied as it stands;
    // every %d takes the same integer, so two of them repeat it.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      line += std::to_string(failure.integerArgument);
      ++i;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      line += failure.textArgument;
      ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

std::string formatSystemErrorLine(int systemError) {
  std::string line(kReportPrefix);
  line += ": ";
  line += std::strerror(systemError);
  line += "\r\n";
  return line;
}

void endRun(const RunFailure& failure) {
  const std::string systemLine = failure.systemError != 0 ? formatSystemErrorLine(failure.systemError) : "";
  std::string report = formatReportLine(failure);
  const bool severe = failure.code.severity() == Severity::severe;
  if (severe) report += captureTracebackBlock();
  terminateRun(report, severe ? failure.code.value() : failure.code.number(), systemLine);
}

void endRunOnMemoryShortage() { terminateRun(kMemoryShortageReport, failures::insufficientMemory.number()); }

namespace {

// The handler that was in place before ours, for everything that is not a
// shortage. Set once, before any thread starts.
std::terminate_handler& earlierTerminate() {
  static std::terminate_handler earlier = nullptr;
  return earlier;
}

[[noreturn]] void endOnUncaught() {
  if (const std::exception_ptr uncaught = std::current_exception()) {
    try {
      // Rethrowing is the only way to learn the exception's type; any other type falls through to
      // the earlier handler, or to abort.
      std::rethrow_exception(uncaught);
    } catch (const std::bad_alloc&) {
      endRunOnMemoryShortage();
    } catch (...) {
    }
  }
  if (std::terminate_handler earlier = earlierTerminate()) earlier();
  std::abort();
}

}  // namespace

void installMemoryShortageEnd() { earlierTerminate() = std::set_terminate(endOnUncaught); }

}  // namespace corrsum
