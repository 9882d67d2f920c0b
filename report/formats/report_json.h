// The report as one JSON object: what --json prints, and what other
// front ends (the Python module, the MPI runner) hand back unchanged.
#pragma once

#include <string>

#include "report/formats/report_table.h"
#include "report/analysis/series_analysis.h"

namespace corrsum::report {

struct JsonOptions {
  /// Also each dimension's curve: the arrays ln_r, ln_c and local_slope
  /// (null where the slope window does not fit), one entry per point.
  bool curves = false;
};

/// One JSON object with, in this order: version, n, delay, theiler (null
/// where unknown, as for curve files without --points), converged, D,
/// uncertainty (null unless converged), conclusion ("low_dimensional",
/// "not_low_dimensional", "undetermined"), low_dimensional (the first of
/// them), verdict, noise_ln_r, range_ln_r ([low, high]), stationarity
/// ({ok, note}) (each null where not found or not checked), surrogates
/// (kind, count, D per surrogate, data, rank, p_value, significant; null
/// when none were run) and one entry per dimension with ndim, D,
/// uncertainty, region and note. Numbers are written as nlohmann::json
/// writes doubles (shortest text that reads back the same value).
std::string formatReportJson(const ReportContent& content, const JsonOptions& options = {});

/// The JSON of a whole series analysis, exactly as corrsum-report --series
/// --json prints it for the same analysis.
std::string reportJson(const SeriesAnalysis& analysis, const JsonOptions& options = {});

}  // namespace corrsum::report
