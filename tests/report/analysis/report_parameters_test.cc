// The parameter table: the command line takes its options' ranges and
// defaults from it, the docs print it, and the dimensions it names are
// made once, sorted and distinct.
#include "report/analysis/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "report/analysis/dimensions.h"
#include "report/report_arguments.h"
#include "tests/program_run.h"

namespace corrsum::report {
namespace {

TEST(ReportParameters, TheDocsHoldTheTable) {
  const std::string table = parameterTableMarkdown();
  EXPECT_EQ(testing::readFile(std::string(CORRSUM_SOURCE_DIR) + "/docs/parameters.md"), table)
      << "docs/parameters.md differs from report/analysis/parameters.h; write this into it:\n"
      << table;
}

// A series' command line with `more`, which may give the delay or the
// dimensions in place of 1 and 1..3.
ArgumentsResult parseSeries(std::vector<std::string> more) {
  std::vector<std::string> args{"--series", "s.tms"};
  const std::pair<std::string, std::string> required[] = {{"--delay", "1"}, {"--dims", "1..3"}};
  for (const auto& [option, value] : required) {
    if (more.empty() || more.front() != option) args.insert(args.end(), {option, value});
  }
  args.insert(args.end(), more.begin(), more.end());
  return parseReportArguments(args);
}

// Every option of the table is the command line's, with the table's help,
// and without a value the command line takes the table's default.
TEST(ReportParameters, TheCommandLineTakesTheTablesHelpAndDefaults) {
  const ArgumentsResult help = parseReportArguments(std::vector<std::string>{"--help"});
  for (const Parameter& p : kSeriesParameters) {
    EXPECT_NE(help.text.find(std::string(p.option) + " "), std::string::npos) << p.option;
    EXPECT_NE(help.text.find(std::string(p.help)), std::string::npos) << p.option;
  }
  const ArgumentsResult r = parseSeries({});
  ASSERT_TRUE(r.arguments) << r.error;
  const ReportArguments& a = *r.arguments;
  EXPECT_EQ(a.surrogates, *kSurrogatesParameter.defaultValue);
  EXPECT_EQ(static_cast<double>(a.seed), *kSeedParameter.defaultValue);
  EXPECT_EQ(a.analysis.window, *kWindowParameter.defaultValue);
  EXPECT_EQ(a.analysis.region.minSpan, *kMinSpanParameter.defaultValue);
  EXPECT_EQ(a.analysis.region.minPairs, *kMinPairsParameter.defaultValue);
  EXPECT_EQ(a.analysis.region.maxC, *kMaxCParameter.defaultValue);
  EXPECT_EQ(a.threads, *kThreadsParameter.defaultValue);
  EXPECT_EQ(kMinSpanParameter.defaultValue, std::log(4.0));
  const SeriesOptions options = seriesOptionsOf(a);
  EXPECT_EQ(options.surrogates, *kSurrogatesParameter.defaultValue);
  EXPECT_EQ(static_cast<double>(options.seed), *kSeedParameter.defaultValue);
}

std::string exact(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// Each end of every range passes the command line; one step beyond it does
// not: the table's range is the one the command line checks.
TEST(ReportParameters, TheCommandLineChecksTheTablesRanges) {
  for (const Parameter& p : kSeriesParameters) {
    std::vector<std::string> inside, outside;
    switch (p.kind) {
      case ParameterKind::whole:
      case ParameterKind::oddWhole:
      case ParameterKind::delay: {
        const long long lo = static_cast<long long>(p.lowest), hi = static_cast<long long>(p.highest);
        inside = {std::to_string(lo), std::to_string(hi)};
        outside = {std::to_string(lo - (p.kind == ParameterKind::oddWhole ? 2 : 1)),
                   std::to_string(hi + (p.kind == ParameterKind::oddWhole ? 2 : 1))};
        break;
      }
      case ParameterKind::real:
        inside = {exact(p.lowest), exact(p.highest)};
        outside = {exact(std::nextafter(p.lowest, -INFINITY)), exact(std::nextafter(p.highest, INFINITY))};
        break;
      case ParameterKind::positiveReal:
        // "Above 0" starts at the smallest normal number, as a scale below
        // it means nothing.
        inside = {exact(std::numeric_limits<double>::min())};
        outside = {exact(p.lowest), exact(std::nextafter(p.lowest, INFINITY))};
        break;
      case ParameterKind::seed:
        inside = {"0", std::to_string(kLargestSeed)};
        outside = {"-1", "18446744073709551616"};
        break;
      case ParameterKind::dimensions:
        inside = {exact(p.lowest), exact(p.highest)};
        outside = {exact(p.lowest - 1), exact(p.highest + 1)};
        break;
    }
    for (const std::string& v : inside) {
      const ArgumentsResult r = parseSeries({std::string(p.option), v});
      EXPECT_TRUE(r.arguments) << p.option << " " << v << ": " << r.error;
    }
    for (const std::string& v : outside) {
      const ArgumentsResult r = parseSeries({std::string(p.option), v});
      EXPECT_FALSE(r.arguments) << p.option << " " << v;
    }
  }
}

TEST(ReportParameters, DimensionsAreSortedDistinctAndInRange) {
  struct Case {
    std::vector<int> given;
    Dimensions::Check::Problem problem;
    int value;
  };
  const Case cases[] = {
      {{3, 1, 2}, Dimensions::Check::none, 0},       {{50}, Dimensions::Check::none, 0},
      {{}, Dimensions::Check::empty, 0},             {{2, 0}, Dimensions::Check::outOfRange, 0},
      {{1, 51, 0}, Dimensions::Check::outOfRange, 51}, {{3, 1, 3, 1}, Dimensions::Check::repeated, 3},
      {{-7}, Dimensions::Check::outOfRange, -7},
  };
  for (const Case& c : cases) {
    const Dimensions::Check check = Dimensions::check(c.given);
    EXPECT_EQ(check.problem, c.problem) << ::testing::PrintToString(c.given);
    EXPECT_EQ(check.value, c.value) << ::testing::PrintToString(c.given);
    EXPECT_EQ(Dimensions::of(c.given).has_value(), c.problem == Dimensions::Check::none);
  }
  const Dimensions dims = *Dimensions::of(std::vector<int>{7, 2, 5});
  EXPECT_EQ(std::vector<int>(dims.begin(), dims.end()), (std::vector<int>{2, 5, 7}));
  EXPECT_EQ(dims.smallest(), 2);
  EXPECT_EQ(dims.largest(), 7);
  EXPECT_EQ(Dimensions::between(2, 4), *Dimensions::of(std::vector<int>{4, 3, 2}));
  // The command line makes them once, for every stage after it.
  const ArgumentsResult r = parseReportArguments(
      std::vector<std::string>{"--series", "s.tms", "--delay", "1", "--dims", "5,1,3"});
  ASSERT_TRUE(r.arguments) << r.error;
  EXPECT_EQ(seriesOptionsOf(*r.arguments).dims, *Dimensions::of(std::vector<int>{1, 3, 5}));
}

}  // namespace
}  // namespace corrsum::report
