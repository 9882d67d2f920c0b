// RunTables: everything a run owns for its whole length.
#pragma once

#include "driver/run_parameters.h"
#include "engine/series.h"

namespace corrsum {

/// The dialogue's answers, the series and its extremes: filled once before
/// the first job and shared by every job. The counting tables belong to the
/// run's PairCounting.
struct RunTables {
  RunParameters parameters;
  Series series;
  SeriesExtremes extremes;
};

}  // namespace corrsum
