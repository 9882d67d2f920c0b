/*
 * Builds the report's JSON object as an ordered_json, so that keys keep the order in which they
 * are set here. reportJsonValue writes the run's parameters, the convergence result, the scales,
 * stationarity, surrogates and one entry per dimension, and addEvidence then appends series mode's
 * embedding evidence after all of them. Values that are missing or non-finite become null, so the
 * output never holds NaN or infinity. The text forms dump that object on a single line followed by
 * a newline, and the series overloads first turn a SeriesAnalysis into report content.
 */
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

json optionalArray(const std::vector<std::optional<double>>& values) {
  json out = json::array();
  // An entry becomes null when it is either missing or not finite.
  for (const std::optional<double>& v : values) out.push_back(v && std::isfinite(*v) ? json(*v) : json(nullptr));
  return out;
}

// The members of series mode's evidence, after every other member.
void addEvidence(json& j, const EmbeddingEvidence& e) {
  json delay;
  // The rule key is written even with no delay choice, so that delay_choice always has the same
  // keys.
  delay["rule"] = delayRuleKey(e.delayChoice);
  if (e.delayChoice) {
    const DelayChoice& d = *e.delayChoice;
    json information = json::array();
    for (double v : d.information) information.push_back(finiteOrNull(v));
    delay["max_delay"] = d.maxDelay;
    delay["boxes"] = d.boxes;
    delay["information"] = std::move(information);
    delay["autocorrelation_lag"] = orNull(d.autocorrelationLag);
    delay["reason"] = d.reason;
  } else {
    // For a given delay every other member is present but null, keeping the object's shape fixed.
    delay["max_delay"] = nullptr;
    delay["boxes"] = nullptr;
    delay["information"] = nullptr;
    delay["autocorrelation_lag"] = nullptr;
    delay["reason"] = nullptr;
  }
  j["delay_choice"] = std::move(delay);
  // A refused Cao result is written as null, like an absent one, and its reason is dropped from
  // the JSON.
  if (e.cao && !e.cao->refusal) {
    const CaoResult& cao = *e.cao;
    j["cao"] = {{"E1", optionalArray(cao.e1)},
                {"E2", optionalArray(cao.e2)},
                {"suggested_ndim", orNull(cao.dimension)},
                {"stochastic", cao.stochastic},
                {"delay", cao.delay},
                {"theiler", cao.theiler},
                {"verdict", cao.verdict}};
  } else {
    j["cao"] = nullptr;
  }
  json takens = json::array();
  for (const TakensAtDimension& t : e.takens) {
    const TakensEstimate& est = t.estimate;
    if (est.refusal) {
      // A refused dimension keeps its ndim and gives its reason as `note` in place of the numbers.
      takens.push_back({{"ndim", t.ndim}, {"D", nullptr}, {"note", *est.refusal}});
      continue;
    }
    takens.push_back({{"ndim", t.ndim},
                      {"D", est.dimension},
                      {"low", est.low},
                      {"high", est.high},
                      {"r_min", est.rMin},
                      {"r_max", est.rMax},
                      {"bound_low", est.boundLow},
                      {"bound_high", est.boundHigh},
                      {"pairs", est.pairs}});
  }
  // An empty list is written as null rather than [].
  j["takens"] = e.takens.empty() ? json(nullptr) : std::move(takens);
  if (e.takensComparison) {
    const TakensComparison& c = *e.takensComparison;
    j["takens_comparison"] = {{"D", c.dimension}, {"low", c.low}, {"high", c.high}, {"disagrees", c.disagrees}};
  } else {
    j["takens_comparison"] = nullptr;
  }
  if (e.eckmannRuelle) {
    const EckmannRuelleCheck& er = *e.eckmannRuelle;
    j["eckmann_ruelle"] = {{"limit", er.limit},
                           {"standing", limitStandingName(er.standing)},
                           // A whole number of points while it fits one.
                           {"points_needed", er.pointsNeeded < 1e15
                                                 ? json(static_cast<long long>(std::ceil(er.pointsNeeded)))
                                                 : finiteOrNull(std::ceil(er.pointsNeeded))}};
  } else {
    j["eckmann_ruelle"] = nullptr;
  }
}

}  // namespace

nlohmann::ordered_json reportJsonValue(const ReportContent& c, const JsonOptions& options) {
  // convergence is dereferenced without a check, so the content must always carry one.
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
  // value is only read when the verdict says it converged.
  j["D"] = v.converged() ? json(*v.value) : json(nullptr);
  j["uncertainty"] = v.converged() ? json(v.uncertainty) : json(nullptr);
  j["conclusion"] = conclusionName(c.judgement.conclusion);
  j["low_dimensional"] = c.judgement.lowDimensional();
  j["verdict"] = verdictText(c.judgement, c.names);
  j["noise_ln_r"] = c.range != nullptr ? orNull(c.range->noiseLnR) : json(nullptr);
  // high is read whenever low is present, so the two are expected together.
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
                       // Which of them bound an unbounded mean slope from
                       // below (no pair as close as the stretch's bottom).
                       {"lower_bound", s.lowerBounds},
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
    // The per-point arrays are only added when the caller asks for curves, as they make up most of
    // the output.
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
  // Evidence is added last, so its keys follow dimensions in the object.
  if (c.evidence != nullptr) addEvidence(j, *c.evidence);
  return j;
}

std::string formatReportJson(const ReportContent& content, const JsonOptions& options) {
  // dump() without an indent writes the object on a single line.
  return reportJsonValue(content, options).dump() + "\n";
}

nlohmann::ordered_json reportJsonValue(const SeriesAnalysis& analysis, const JsonOptions& options,
                                       const OptionNames& names) {
  // The empty title has no effect here, since the JSON carries no title.
  return reportJsonValue(seriesReportContent(analysis, std::string(), names), options);
}

std::string reportJson(const SeriesAnalysis& analysis, const JsonOptions& options, const OptionNames& names) {
  return reportJsonValue(analysis, options, names).dump() + "\n";
}

}  // namespace corrsum::report
