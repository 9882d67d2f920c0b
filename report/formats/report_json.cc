#include "report/formats/report_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "report/formats/report_table.h"

namespace corrsum::report {
namespace {

using json = nlohmann::ordered_json;

template <class T>
json orNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A number, or null for what JSON cannot hold (NaN, infinities).
json finiteOrNull(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

}  // namespace

std::string formatReportJson(const ReportContent& c, const JsonOptions& options) {
  const ConvergenceVerdict& v = *c.convergence;
  json j;
  j["version"] = CORRSUM_VERSION;
  j["n"] = orNull(c.length);
  j["delay"] = orNull(c.delay);
  j["theiler"] = orNull(c.theiler);
  // Only a count up to a maximum scale carries it, so that the JSON of an
  // ordinary run stays as it was.
  if (c.maxScale) j["max_scale"] = *c.maxScale;
  j["converged"] = v.converged();
  j["D"] = v.converged() ? json(*v.value) : json(nullptr);
  j["uncertainty"] = v.converged() ? json(v.uncertainty) : json(nullptr);
  j["conclusion"] = conclusionName(c.conclusion);
  j["low_dimensional"] = c.lowDimensional;
  j["verdict"] = c.verdict;
  j["noise_ln_r"] = c.range != nullptr ? orNull(c.range->noiseLnR) : json(nullptr);
  j["range_ln_r"] = c.range != nullptr && c.range->low ? json::array({*c.range->low, *c.range->high}) : json(nullptr);
  j["stationarity"] = c.stationarity != nullptr
                          ? json{{"ok", c.stationarity->ok}, {"note", c.stationarity->note}}
                          : json(nullptr);
  if (c.surrogates != nullptr && c.surrogates->has_value()) {
    const SurrogateTest& s = **c.surrogates;
    json values = json::array();
    for (const std::optional<double>& d : s.statistics) values.push_back(orNull(d));
    j["surrogates"] = {{"kind", "iaaft"},
                       {"count", s.count},
                       {"D", values},
                       {"data", orNull(s.data)},
                       // The stretch of ln r the statistics were formed
                       // over: the common range, or without one the usable
                       // stretch every series has.
                       {"range_ln_r", s.low ? json::array({*s.low, *s.high}) : json(nullptr)},
                       {"rank", s.pValue ? json(s.rank) : json(nullptr)},
                       {"p_value", orNull(s.pValue)},
                       {"significant", s.significant}};
  } else {
    j["surrogates"] = nullptr;
  }
  json dims = json::array();
  for (const CurveAnalysis& a : c.curves) {
    json d;
    d["ndim"] = a.ndim;
    if (a.estimate) {
      const DimensionEstimate& e = *a.estimate;
      d["D"] = e.dimension;
      d["uncertainty"] = e.uncertainty;
      d["region"] = {{"ln_r", {e.lnRLow, e.lnRHigh}}, {"C", {e.cLow, e.cHigh}}};
    } else {
      d["D"] = nullptr;
      d["uncertainty"] = nullptr;
      d["region"] = nullptr;
    }
    d["note"] = dimensionNote(a);
    if (options.curves) {
      json lnR = json::array(), lnC = json::array(), slopes = json::array();
      for (const CurvePoint& p : a.points) {
        lnR.push_back(p.lnR);
        lnC.push_back(p.lnC);
      }
      for (double s : a.slopes) slopes.push_back(finiteOrNull(s));
      d["ln_r"] = std::move(lnR);
      d["ln_c"] = std::move(lnC);
      d["local_slope"] = std::move(slopes);
    }
    dims.push_back(d);
  }
  j["dimensions"] = dims;
  return j.dump() + "\n";
}

std::string reportJson(const SeriesAnalysis& analysis, const JsonOptions& options) {
  return formatReportJson(seriesReportContent(analysis, std::string()), options);
}

}  // namespace corrsum::report
