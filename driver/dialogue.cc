/*
 * Asks each prompt on the console and reads its answer from the answer source, filling the run
 * parameters in prompt order. Numbers are read through a list reader and names through a line
 * reader over the same source. A bad answer ends the run, either through readAnswer or through the
 * range checks.
 */
#include "driver/dialogue.h"

#include <string>

#include "engine/series.h"
#include "failure/run_failure.h"
#include "driver/unit_failures.h"

namespace corrsum {
namespace {

// The tables are sized to the run, so only the values that cannot describe
// a delay embedding are refused, and a count the series table cannot hold.
void refuseBelowOne(std::int32_t value, FailureCode code) {
  if (value < 1) endRun(RunFailure{code, value, {}});
}

}  // namespace

FileConnection runDialogue(ListWriter& console, RecordSource& answers, RunParameters& parameters) {
  const std::string consoleName(kConsoleInputName);
  // Both readers draw on the same `answers`, so numbers and names are taken in the order the
  // prompts ask for them.
  ListReader numbers(answers, kConsoleInputUnit, consoleName);
  LineReader lines(answers, kConsoleInputUnit, consoleName);

  console.writeList({" Enter INPUT FileName (----.TMS)"});
  readAnswer(lines, parameters.seriesName);
  FileConnection seriesFile = connectedOrEnd(openExisting(parameters.seriesName), kSeriesUnit);

  console.writeList({" Enter the number of points in the INPUT File"});
  readAnswer(numbers, parameters.requestedCount);
  // A count of zero or below passes this check; the loader then reads nothing and reports the
  // count as given.
  if (parameters.requestedCount > kSeriesCapacity)
    endRun(RunFailure{failures::pointCountOutOfRange, parameters.requestedCount, std::to_string(kSeriesCapacity)});

  console.writeList({" Enter the Decorrelation Time T=?"});
  readAnswer(numbers, parameters.decorrelationTime);
  refuseBelowOne(parameters.decorrelationTime, failures::decorrelationTimeOutOfRange);

  console.writeList({" Extend the dynamic range (1-YES 0-NO) ?"});
  console.writeList({" 1-YES is recommended for very small numbers"});
  // The range flag is not checked here; it goes as entered to prepareScale for each job.
  readAnswer(numbers, parameters.rangeFlag);

  console.writeList({" Enter the NUMBER of Embed.-Dimens. to be used"});
  // The job count is not checked: with zero or a negative count the loop below, which starts at 1,
  // asks for no dimensions and the run writes no curve files.
  readAnswer(numbers, parameters.jobCount);

  for (std::int32_t i = 1; i <= parameters.jobCount; ++i) {
    DimensionJob& job = parameters.jobs.emplace_back();
    console.writeList({" Enter the ", i, "-th Embeding dimension ?"});
    readAnswer(numbers, job.ndim);
    refuseBelowOne(job.ndim, failures::dimensionOutOfRange);
    console.writeList({" Enter the ", i, "-th OUTPUT FileName (----.dat)"});
    readAnswer(lines, job.outputName);
  }
  return seriesFile;
}

}  // namespace corrsum
