// The report as one JSON object: what --json prints, and what other
// front ends (the Python module, the MPI runner) hand back unchanged.
#pragma once

#include <nlohmann/json.hpp>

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
/// uncertainty, region and note; then, in series mode, delay_choice ({rule:
/// "given", "mutual_information" or "autocorrelation", max_delay, boxes,
/// information: I(0 .. max_delay) in nats, autocorrelation_lag, reason;
/// all but rule null for a given delay}), cao ({E1, E2: m = 1 .. the
/// largest NDIM, suggested_ndim, stochastic, delay, theiler, verdict} or
/// null), takens (per compared dimension {ndim, D, low, high, r_min,
/// r_max, bound_low, bound_high, pairs}, or {ndim, D: null, note}; null
/// without a common range), takens_comparison ({D, low, high, disagrees}
/// or null) and eckmann_ruelle ({limit, standing, points_needed} or null).
/// Numbers are written as nlohmann::json
/// writes doubles (shortest text that reads back the same value).
std::string formatReportJson(const ReportContent& content, const JsonOptions& options = {});

/// The object formatReportJson writes, before it is written: for a front
/// end that hands the report on as its own objects (the Python module's
/// to_dict), with the same keys in the same order and the same numbers.
/// Non-finite numbers are null already, as the text has them.
nlohmann::ordered_json reportJsonValue(const ReportContent& content, const JsonOptions& options = {});
nlohmann::ordered_json reportJsonValue(const SeriesAnalysis& analysis, const JsonOptions& options = {},
                                       const OptionNames& names = kCommandLineNames);

/// The JSON of a whole series analysis, exactly as corrsum-report --series
/// --json prints it for the same analysis; `names` name the options its
/// verdict may advise.
std::string reportJson(const SeriesAnalysis& analysis, const JsonOptions& options = {},
                       const OptionNames& names = kCommandLineNames);

}  // namespace corrsum::report
