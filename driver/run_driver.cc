/*
 * Runs one whole calculation. The dialogue fills the parameters and connects the series file, then
 * the series is loaded and its extremes found once. Each job in turn creates its curve file,
 * reports its banner and scale, has its pairs counted by the chosen strategy and writes ln r, ln C
 * rows. Failures end the run through endRun or mathFailure instead of returning.
 */
#include "driver/run_driver.h"

#include "driver/dialogue.h"
#include "driver/series_loader.h"
#include "driver/unit_failures.h"
#include "engine/correlation_curve.h"
#include "engine/distance_scale.h"
#include "engine/pair_counter.h"
#include "failure/math_failure.h"
#include "failure/run_failure.h"
#include "textio/file_connection.h"

namespace corrsum {
namespace {

void writeBanner(ListWriter& console, const DimensionJob& job) {
  console.writeSeparator();
  console.writeList({"******* NDIM=", job.ndim, " **********"});
  console.writeList({"******* Filename=", job.outputName.view(), " ***"});
  console.writeSeparator();
}

DistanceScale reportScale(ListWriter& console, const SeriesExtremes& extremes, const DimensionJob& job,
                          std::int32_t rangeFlag) {
  // The scale is worked out per job because it depends on NDIM as well as on the shared extremes
  // and range flag.
  const DistanceScale scale = prepareScale(extremes, job.ndim, rangeFlag);
  console.writeList({" Minimum number in the time-series= ", extremes.minimum});
  console.writeList({" Maximum number in the time-series= ", extremes.maximum});
  console.writeList({" R-Maximum = ", scale.rMaximum});
  console.writeList({" Rat=", scale.rat});
  return scale;
}

// A log of zero is reported as a singularity; any other log fault is reported as a domain error.
MathKind mathKindOf(LogFault fault) { return fault == LogFault::zeroArgument ? MathKind::sing : MathKind::domain; }

}  // namespace

RunDriver::RunDriver(RecordSource& answers, RecordSink& console, CountingStrategy engine)
    : answers_(answers), console_(console), counting_(makePairCounting(engine)) {}

int RunDriver::run() {
  FileConnection seriesFile = runDialogue(console_, answers_, tables_.parameters);
  loadSeries(seriesFile, tables_.parameters.requestedCount, console_, tables_.series);
  tables_.extremes = findExtremes(tables_.series);
  for (std::size_t index = 0; index < tables_.parameters.jobs.size(); ++index) runJob(index);
  return 0;
}

void RunDriver::runJob(std::size_t index) {
  const DimensionJob& job = tables_.parameters.jobs[index];
  // The curve file is created before anything is printed for the job, so an existing file ends the
  // run before the banner appears.
  FileConnection curveFile = connectedOrEnd(createNew(job.outputName), kCurveUnit);
  writeBanner(console_, job);
  const DistanceScale scale = reportScale(console_, tables_.extremes, job, tables_.parameters.rangeFlag);

  // A job without pairs writes an empty curve, whatever its scale.
  const bool hasPairs = lastPairedVector(tables_.series.count, job.ndim, tables_.parameters.decorrelationTime) > 1;
  // The bin check applies only when there are pairs, so a short series without spread still gets
  // its empty curve file.
  if (hasPairs && !scale.formsBins())
    endRun(RunFailure{failures::seriesWithoutSpread, curveFile.unitNumber(), curveFile.name()});
  const CountingJob none{};
  // The strategy is asked only for jobs with pairs, as its contract requires; the other jobs use
  // an empty CountingJob.
  const CountingJob& counted = hasPairs ? counting_->countJob(tables_, index, scale) : none;

  UnitSink curveSink(curveFile);
  ListWriter curve(curveSink);
  const LogFault fault = forEachCurveRow(counted.counts, counted.pairs, scale.rat,
                                         [&](const CurveRow& row) { curve.writeList({row.lnR, row.lnC}); });
  // The fault is checked after every row has been passed on, and before the file is closed.
  if (fault != LogFault::none) mathFailure(mathKindOf(fault));
  // Closing is checked, so a failed final write of the curve ends the run instead of passing
  // unnoticed.
  closeOrEnd(curveFile);
}

}  // namespace corrsum
