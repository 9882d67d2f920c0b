// What the report prints: the table in NDIM order with notes and the
// verdict in words, and the JSON object with the promised shape.
#include "report/formats/report_table.h"
#include "report/formats/report_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace corrsum::report {
namespace {

// The fixture holds three curves (NDIM 2 with an estimate, NDIM 3 with only a note, NDIM 10 copied
// from NDIM 2 and marked as drifting), a verdict and three surrogate statistics, so that each test
// starts from the same report and changes only what it checks.
struct Fixture {
  std::vector<CurveAnalysis> curves;
  ConvergenceVerdict verdict;
  // Optional so that a test can reset it and check that the JSON then gives "surrogates": null.
  std::optional<SurrogateTest> surrogates;
  Fixture() {
    CurveAnalysis c2;
    c2.ndim = 2;
    DimensionEstimate e;
    e.dimension = 1.2092;
    e.statistical = 0.012;
    e.systematic = 0.0106;
    e.uncertainty = 0.016;
    // The values are chosen to exercise rounding: the table prints systematic 0.0106 as 0.011, D
    // 1.2092 as 1.209, and ln r and C to three decimals or two significant digits.
    e.segmentsUsed = 4;
    e.lnRLow = -4.1504;
    e.lnRHigh = -0.0519;
    e.cLow = 2.8134e-3;
    e.cHigh = 0.40213;
    c2.estimate = e;
    CurveAnalysis c3;
    c3.ndim = 3;
    // This curve has no estimate, so its table row shows only a dash before the note, and its JSON
    // entry has null for D, uncertainty and region.
    c3.note = "no scaling region: flat, the slope of C stays below 0.05 (C does not grow with r there)";
    // Copying c2 carries over the region, the C range and the uncertainty, which is why the NDIM
    // 10 row repeats the NDIM 2 columns.
    CurveAnalysis c10 = c2;
    c10.ndim = 10;
    c10.estimate->dimension = 10.25;
    c10.estimate->drifting = true;
    c10.estimate->firstQuarterSlope = 10.5;
    c10.estimate->lastQuarterSlope = 9.9;
    // The expected table line reads "11.750 just below it", which is 10.25 plus this 1.5.
    c10.estimate->smallerScales = 1.5;
    c10.estimate->changingBelow = true;
    curves = {c2, c3, c10};
    // Set directly rather than derived from the curves; compared {2, 3, 10} is printed as "NDIM 2
    // to 10", from its first and last entries.
    verdict.kind = ConvergenceVerdict::Kind::missingEstimate;
    verdict.compared = {2, 3, 10};
    SurrogateTest s;
    s.count = 3;
    s.data = 1.5;
    // The middle surrogate has no statistic; it stays in the list and prints as "none" in the
    // table and null in the JSON, while the count stays 3.
    s.statistics = {2.5, std::nullopt, 3.25};
    // The rank and p-value must be filled in before formatting, because both the table and the
    // JSON print them ("rank 2 of 4, p = 0.500").
    rankSurrogates(s);
    surrogates = s;
  }
  // The content points at this fixture's verdict and surrogates, so the fixture must outlive every
  // ReportContent it hands out.
  ReportContent content() const {
    ReportContent c;
    c.title = "s.tms: N = 5000, T = 1";
    c.curves = curves;
    c.convergence = &verdict;
    c.surrogates = &surrogates;
    c.judgement.conclusion = Conclusion::notLowDimensional;
    c.judgement.reason = Reason::noiseAtEveryScale;
    // The words "because" are placed inside the verdict sentence between the conclusion and the
    // reason text, as the expected strings show.
    c.judgement.rangeReason = "because";
    return c;
  }
};

// The whole table is compared byte for byte, so any change to column widths, rounding or wording
// must be made here too.
TEST(ReportTable, RowsNotesAndTheVerdict) {
  const Fixture f;
  EXPECT_EQ(formatReportTable(f.content()),
            "s.tms: N = 5000, T = 1\n"
            "\n"
            "NDIM  region in ln r      C in the region            D     +-  note\n"
            "   2   -4.150 ..  -0.052  2.81e-03 .. 4.02e-01   1.209  0.016  statistical 0.012, systematic 0.011\n"
            "   3  -                                                          no scaling region: flat, the slope of "
            "C stays below 0.05 (C does not grow with r there)\n"
            "  10   -4.150 ..  -0.052  2.81e-03 .. 4.02e-01  10.250  0.016  statistical 0.012, systematic 0.011; "
            "drifting: local slopes 10.500 to 9.900 from the first to the last quarter; the local slopes still "
            "change below the region: 11.750 just below it\n"
            "\n"
            "convergence: not converged: a dimension among NDIM 2 to 10 has no scaling region.\n"
            "surrogates: D of the data 1.500, of the 3 IAAFT surrogates 2.50 none 3.25: rank 2 of 4, p = 0.500, not "
            "significant\n"
            "verdict: not low-dimensional: because, as noise does: no scale shows a dimension that stays below the "
            "embedding dimension.\n");
}

// Series mode's evidence: one line each in the table, members after every
// other one in the JSON, and a given delay said to be given.
TEST(ReportTable, EvidenceLinesAndMembers) {
  const Fixture f;
  EmbeddingEvidence evidence;
  DelayChoice choice;
  choice.delay = 10;
  choice.rule = DelayRule::mutualInformation;
  choice.information = {2.5, 1.5, 1.0};
  // The three information values are lags 0 to 2, which matches "lags up to 2" in the printed
  // delay line.
  choice.maxDelay = 2;
  choice.boxes = 16;
  choice.reason = "the first minimum of the mutual information, at 10 (1.433 nats)";
  evidence.delayChoice = choice;
  CaoResult cao;
  cao.e1 = {0.0001, 0.95};
  cao.e2 = {0.005, std::nullopt};
  cao.dimension = 2;
  cao.verdict = "deterministic";
  evidence.cao = cao;
  TakensAtDimension top;
  top.ndim = 10;
  top.estimate.dimension = 1.2;
  top.estimate.low = 1.1;
  top.estimate.high = 1.3;
  top.estimate.boundLow = 1.19;
  top.estimate.boundHigh = 1.21;
  top.estimate.rMin = 0.01;
  top.estimate.rMax = 0.1;
  TakensAtDimension refused;
  refused.ndim = 11;
  refused.estimate.refusal = "no whole distance cell";
  evidence.takens = {top, refused};
  // The printed limit 2 log10 N is 8.00 for 10000 points, and D = 7.60 is reported as near it
  // rather than clear of it.
  evidence.eckmannRuelle = checkEckmannRuelle(7.6, 10000);
  ReportContent c = f.content();
  // Setting a delay and evidence puts the series-mode lines between the table and the surrogate
  // line; the search ends at "surrogates: " to check that order.
  c.delay = 10;
  c.evidence = &evidence;
  const std::string table = formatReportTable(c);
  EXPECT_NE(table.find("\ndelay: T = 10 by --delay auto (16 boxes, lags up to 2): the first minimum of the mutual "
                       "information, at 10 (1.433 nats); give --delay T to set another\n"
                       "cao: suggested m = 2; deterministic\n"
                       "maximum likelihood: NDIM 10 D = 1.200 in [1.100, 1.300] (cells 1.190 .. 1.210); NDIM 11 none "
                       "(no whole distance cell); r = 0.0100 .. 0.1000\n"
                       "eckmann-ruelle: D = 7.60 is near the limit 2 log10 N = 8.00 of 10000 points; 11221 points "
                       "would put it clear of the limit\n"
                       "surrogates: "),
            std::string::npos)
      << table;

  // ordered_json keeps the members in the order they were written, so the key order itself can be
  // checked.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(formatReportJson(c));
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  // At least six keys are needed before taking the last six, or keys.end() - 6 would point before
  // the start.
  ASSERT_GE(keys.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 6, keys.end()),
            (std::vector<std::string>{"dimensions", "delay_choice", "cao", "takens", "takens_comparison",
                                      "eckmann_ruelle"}));
  EXPECT_EQ(j["delay"], 10);
  EXPECT_EQ(j["delay_choice"]["rule"], "mutual_information");
  EXPECT_EQ(j["delay_choice"]["information"], nlohmann::ordered_json::parse("[2.5, 1.5, 1.0]"));
  EXPECT_EQ(j["cao"]["E2"], nlohmann::ordered_json::parse("[0.005, null]"));
  EXPECT_EQ(j["cao"]["suggested_ndim"], 2);
  EXPECT_EQ(j["cao"]["stochastic"], false);
  EXPECT_DOUBLE_EQ(j["takens"][0]["D"].get<double>(), 1.2);
  EXPECT_DOUBLE_EQ(j["takens"][0]["r_max"].get<double>(), 0.1);
  EXPECT_TRUE(j["takens"][1]["D"].is_null());
  // The evidence sets no Takens comparison, so the member is present but null.
  EXPECT_TRUE(j["takens_comparison"].is_null());
  EXPECT_EQ(j["eckmann_ruelle"]["standing"], "near");
  EXPECT_TRUE(j["eckmann_ruelle"]["points_needed"].is_number_integer());
  EXPECT_EQ(j["eckmann_ruelle"]["points_needed"], 11221);

  // With the chosen delay gone, the delay given on the command line is reported as given, both in
  // the table and as rule "given" in the JSON.
  evidence.delayChoice.reset();
  // A refusal replaces the Cao line with "none: reason" in the table and makes the whole cao
  // member null in the JSON.
  evidence.cao->refusal = "too few vectors";
  c.delay = 3;
  EXPECT_NE(formatReportTable(c).find("\ndelay: T = 3, given\ncao: none: too few vectors\n"), std::string::npos);
  const nlohmann::ordered_json given = nlohmann::ordered_json::parse(formatReportJson(c));
  EXPECT_EQ(given["delay_choice"]["rule"], "given");
  EXPECT_TRUE(given["delay_choice"]["information"].is_null());
  EXPECT_TRUE(given["cao"].is_null());
}

TEST(ReportTable, JsonHasTheSchemasShape) {
  const Fixture f;
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(formatReportJson(f.content()));
  ASSERT_TRUE(j.is_object());
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  // The full key list fixes both which members exist and their order; members without a value are
  // written as null rather than left out.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "n", "delay", "theiler", "converged", "D", "uncertainty", "conclusion",
                                            "low_dimensional", "verdict", "noise_ln_r", "range_ln_r", "stationarity",
                                            "surrogates", "dimensions"}));
  EXPECT_EQ(j["version"], CORRSUM_VERSION);
  // The fixture sets no length, delay or Theiler window, so all three come out null.
  EXPECT_TRUE(j["n"].is_null() && j["delay"].is_null() && j["theiler"].is_null());
  EXPECT_EQ(j["converged"], false);
  EXPECT_TRUE(j["D"].is_null());
  EXPECT_TRUE(j["uncertainty"].is_null());
  EXPECT_EQ(j["low_dimensional"], false);
  EXPECT_EQ(j["verdict"],
            "not low-dimensional: because, as noise does: no scale shows a dimension that stays below the embedding "
            "dimension.");
  EXPECT_EQ(j["surrogates"]["kind"], "iaaft");
  EXPECT_EQ(j["surrogates"]["count"], 3);
  EXPECT_EQ(j["surrogates"]["D"], nlohmann::ordered_json::parse("[2.5, null, 3.25]"));
  // The fixture's surrogate test has no range of its own, so range_ln_r is null.
  EXPECT_TRUE(j["surrogates"]["range_ln_r"].is_null());
  EXPECT_EQ(j["surrogates"]["rank"], 2);
  EXPECT_DOUBLE_EQ(j["surrogates"]["p_value"].get<double>(), 0.5);
  EXPECT_EQ(j["surrogates"]["significant"], false);
  EXPECT_EQ(j["conclusion"], "not_low_dimensional");
  EXPECT_TRUE(j["noise_ln_r"].is_null() && j["range_ln_r"].is_null() && j["stationarity"].is_null());
  ASSERT_EQ(j["dimensions"].size(), 3u);
  const auto& d2 = j["dimensions"][0];
  EXPECT_EQ(d2["ndim"], 2);
  EXPECT_DOUBLE_EQ(d2["D"].get<double>(), 1.2092);
  EXPECT_DOUBLE_EQ(d2["uncertainty"].get<double>(), 0.016);
  EXPECT_EQ(d2["region"]["ln_r"], nlohmann::ordered_json::parse("[-4.1504, -0.0519]"));
  EXPECT_EQ(d2["region"]["C"], nlohmann::ordered_json::parse("[2.8134e-3, 0.40213]"));
  const auto& d3 = j["dimensions"][1];
  EXPECT_TRUE(d3["D"].is_null() && d3["uncertainty"].is_null() && d3["region"].is_null());
  EXPECT_NE(d3["note"].get<std::string>().find("flat"), std::string::npos);

  // Converged: D and its uncertainty are numbers; no surrogates: null.
  Fixture converged;
  converged.verdict.kind = ConvergenceVerdict::Kind::converged;
  converged.verdict.value = 1.21;
  converged.verdict.uncertainty = 0.02;
  converged.surrogates.reset();
  // Plain json sorts its keys, which is enough here since only values are checked.
  const nlohmann::json k = nlohmann::json::parse(formatReportJson(converged.content()));
  EXPECT_EQ(k["converged"], true);
  EXPECT_DOUBLE_EQ(k["D"].get<double>(), 1.21);
  EXPECT_DOUBLE_EQ(k["uncertainty"].get<double>(), 0.02);
  EXPECT_TRUE(k["surrogates"].is_null());
}

TEST(ReportTable, JsonCarriesTheCurvesOnRequest) {
  Fixture f;
  f.curves[0].points = {{-2.0, -6.0}, {-1.5, -5.0}, {-1.0, -4.0}};
  // The end points have no slope because the slope window does not fit there; NaN would not be
  // valid JSON.
  f.curves[0].slopes = {std::nan(""), 2.0, std::nan("")};
  ReportContent content = f.content();
  content.length = 5000;
  content.delay = 2;
  content.theiler = 7;
  CommonRange range;
  range.noiseLnR = -3.5;
  range.low = -3.0;
  range.high = -1.25;
  StationarityCheck stationarity;
  stationarity.note = "stationary as far as checked";
  content.range = &range;
  content.stationarity = &stationarity;
  content.judgement.conclusion = Conclusion::lowDimensional;
  const std::string table = formatReportTable(content);
  // The scales line appears only once a Theiler window, a noise limit and a common range are set,
  // and it comes before the stationarity and convergence lines.
  EXPECT_NE(table.find("\nscales: Theiler window 7; noise below ln r = "
                       "-3.50; common range ln r = -3.00 .. -1.25\nstationarity: stationary as far as checked\n"
                       "convergence: "),
            std::string::npos)
      << table;
  const nlohmann::json plain = nlohmann::json::parse(formatReportJson(content));
  EXPECT_EQ(plain["conclusion"], "low_dimensional");
  EXPECT_EQ(plain["noise_ln_r"], -3.5);
  EXPECT_EQ(plain["range_ln_r"], nlohmann::json::parse("[-3.0, -1.25]"));
  EXPECT_EQ(plain["stationarity"]["ok"], true);
  EXPECT_EQ(plain["n"], 5000);
  EXPECT_EQ(plain["delay"], 2);
  EXPECT_EQ(plain["theiler"], 7);
  // Without JsonOptions{true} the curves themselves are left out of each dimension.
  EXPECT_FALSE(plain["dimensions"][0].contains("ln_r"));
  const nlohmann::json j = nlohmann::json::parse(formatReportJson(content, JsonOptions{true}));
  const auto& d2 = j["dimensions"][0];
  EXPECT_EQ(d2["ln_r"], nlohmann::json::parse("[-2.0, -1.5, -1.0]"));
  EXPECT_EQ(d2["ln_c"], nlohmann::json::parse("[-6.0, -5.0, -4.0]"));
  // Where the slope window does not fit there is no slope: null, never NaN.
  EXPECT_EQ(d2["local_slope"], nlohmann::json::parse("[null, 2.0, null]"));
  // A curve without points still gets its arrays, empty ones.
  EXPECT_TRUE(j["dimensions"][1]["ln_r"].empty());
}

}  // namespace
}  // namespace corrsum::report
