#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "report/files/figure_file.h"
#include "report/report_run.h"

namespace {

// An interrupt while a figure is written takes its temporary file along;
// then the signal ends the process as it would have.
extern "C" void onInterrupt(int signal) {
  corrsum::report::removePendingFigure();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started us stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  // Past a file size limit the write fails with EFBIG and is reported,
  // rather than the signal ending the run with a half-written file.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  installHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  std::string err;
  int status = corrsum::report::kExitReported;
  try {
    status = corrsum::report::runReport(args, out, err, STDERR_FILENO);
  } catch (const std::bad_alloc&) {
    // The readers report a file too large for memory themselves; this is
    // the analysis running short (the tables of a long series, the
    // surrogates). One line and a failed status, never an abort, and no
    // part of a table or a figure.
    corrsum::report::removePendingFigure();
    std::string message;
    corrsum::report::appendMessage(message, "not enough memory for the analysis");
    std::fputs(message.c_str(), stderr);
    return corrsum::report::kExitBadInput;
  }
  return corrsum::report::writeRunOutput(corrsum::report::kReportProgram.data(), out, err, status);
}
