// RunDriver: one run of the program, from the first prompt to the last
// curve file.
#pragma once

#include <cstddef>
#include <memory>

#include "driver/pair_counting.h"
#include "driver/run_tables.h"
#include "textio/list_writer.h"
#include "textio/record_source.h"

namespace corrsum {

/// Owns every table of the run and the counting strategy, chosen once.
/// The streams come from the caller, so a run can be driven from memory:
///
///   RecordSource answers = RecordSource::fromText("s.tms\n3\n1\n0\n1\n1\nc1.dat\n");
///   StringSink console;
///   RunDriver(answers, console, CountingStrategy::fast).run();  // 0
///
/// asks the dialogue on `console`, loads three values of s.tms and writes
/// the 163 rows of c1.dat.
class RunDriver {
 public:
  RunDriver(RecordSource& answers, RecordSink& console, CountingStrategy engine);

  /// The dialogue, the loading of the series, then one job per requested
  /// dimension in the order entered; once per driver. Returns the exit
  /// status of the normal end, 0. A failure does not come back here: it
  /// ends the run through endRun or mathFailure with its report, wherever it
  /// is met.
  int run();

 private:
  void runJob(std::size_t index);

  RecordSource& answers_;
  ListWriter console_;
  RunTables tables_;
  std::unique_ptr<PairCounting> counting_;
};

}  // namespace corrsum
