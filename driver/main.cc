/*
 * Program entry: it guards the standard descriptors and memory shortage, then answers --help or
 * --version. Otherwise it runs the dialogue from standard input to the console output, with the
 * counting engine named by CORRSUM_ENGINE, and ends normally with the run's status.
 */
#include <unistd.h>

#include <cstdlib>

#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "driver/unit_failures.h"
#include "failure/console_events.h"
#include "failure/run_end.h"
#include "failure/run_failure.h"
#include "textio/file_connection.h"

int main(int argc, char** argv) {
  // First of all, before anything opens a descriptor of its own.
  corrsum::reserveStandardDescriptors();
  corrsum::installMemoryShortageEnd();
  if (const auto status = corrsum::answerCommandLine(argc, argv)) return *status;
  corrsum::installConsoleEventHandler();
  corrsum::RecordSource answers = corrsum::RecordSource::forConsole(STDIN_FILENO);
  corrsum::FileConnection consoleOutput = corrsum::consoleOutput();
  corrsum::UnitSink console(consoleOutput);
  // An unset CORRSUM_ENGINE gives nullptr, which selects the fast engine.
  corrsum::RunDriver driver(answers, console, corrsum::countingEngineNamed(std::getenv("CORRSUM_ENGINE")));
  corrsum::endRunNormally(driver.run());
}
