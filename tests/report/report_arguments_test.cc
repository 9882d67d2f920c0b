// The command line: both modes, the dimensions, the options, and the
// messages for what cannot be used.
#include "report/report_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// The dimension is the number in the file name, not in its directory: run1/c3.dat gives 3 and
// run2/c.dat gives none. Leading zeros are read (c07 gives 7), while 0 and numbers too large are
// refused.
TEST(ReportArguments, DimensionFromFileName) {
  struct Case {
    const char* path;
    std::optional<int> ndim;
  };
  const Case cases[] = {
      {"c3.dat", 3},           {"demo-out/c12.dat", 12}, {"run1/c3.dat", 3},  {"henon-d4-final.dat", 4},
      {"c07.dat", 7},          {"c3", 3},                {"5.dat", 5},        {"curve.dat", std::nullopt},
      {"run2/c.dat", std::nullopt}, {"c0.dat", std::nullopt}, {"c99999999.dat", std::nullopt},
      {"c3.dat.bak", 3},       {".c3", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(dimensionFromFileName(c.path), c.ndim) << c.path;
}

TEST(ReportArguments, DimensionLists) {
  // A range A..B expands to every dimension in between, and a list keeps the order given rather
  // than sorting.
  EXPECT_EQ(parseDimensionList("1..4"), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(parseDimensionList("3"), (std::vector<int>{3}));
  EXPECT_EQ(parseDimensionList("4,2,9"), (std::vector<int>{4, 2, 9}));
  // Each of these is refused as a whole: empty parts, zero, a reversed range, a range beyond 50,
  // or a non-integer.
  for (const char* bad : {"", "0..3", "4..2", "1..51", "1,,2", "x", "1..", "..3", "1,0", "2.5"}) {
    EXPECT_FALSE(parseDimensionList(bad).has_value()) << bad;
  }
}

// Lets each test pass a brace list of strings.
ArgumentsResult parse(std::vector<std::string> args) { return parseReportArguments(args); }

TEST(ReportArguments, CurveFileMode) {
  // Options are accepted both as "--name value" and as "--name=value"; the file names give the
  // dimensions in the order the files are listed.
  const ArgumentsResult r = parse({"--plot", "out.svg", "--window=41", "--min-span", "2", "--min-pairs", "10",
                                   "--max-c=0.3", "--force", "c2.dat", "c1.dat"});
  ASSERT_TRUE(r.arguments) << r.error;
  EXPECT_FALSE(r.arguments->seriesMode());
  EXPECT_EQ(r.arguments->files, (std::vector<std::string>{"c2.dat", "c1.dat"}));
  EXPECT_EQ(r.arguments->dims, (std::vector<int>{2, 1}));
  EXPECT_EQ(r.arguments->plotPath, "out.svg");
  EXPECT_TRUE(r.arguments->force);
  EXPECT_EQ(r.arguments->analysis.window, 41);
  EXPECT_EQ(r.arguments->analysis.region.minSpan, 2.0);
  EXPECT_EQ(r.arguments->analysis.region.minPairs, 10.0);
  EXPECT_EQ(r.arguments->analysis.region.maxC, 0.3);

  // --dims replaces the numbers in the file names, one dimension per file in order.
  const ArgumentsResult exact = parse({"--points", "5000", "--delay", "1", "--dims", "4,2", "a.dat", "b.dat"});
  ASSERT_TRUE(exact.arguments) << exact.error;
  EXPECT_EQ(exact.arguments->dims, (std::vector<int>{4, 2}));
  EXPECT_EQ(exact.arguments->points, 5000);
  EXPECT_EQ(exact.arguments->delay, 1);

  const ArgumentsResult defaults = parse({"c5.dat"});
  ASSERT_TRUE(defaults.arguments);
  EXPECT_EQ(defaults.arguments->analysis.window, kDefaultSlopeWindow);
  EXPECT_EQ(defaults.arguments->analysis.region.minSpan, kDefaultMinSpan);
  EXPECT_FALSE(defaults.arguments->json);
}

TEST(ReportArguments, SeriesMode) {
  const ArgumentsResult r =
      parse({"--series", "s.tms", "--delay", "3", "--dims", "1..10", "--surrogates", "9", "--seed", "77", "--json"});
  ASSERT_TRUE(r.arguments) << r.error;
  EXPECT_TRUE(r.arguments->seriesMode());
  EXPECT_EQ(r.arguments->seriesPath, "s.tms");
  EXPECT_EQ(r.arguments->delay, 3);
  EXPECT_EQ(r.arguments->dimensions, Dimensions::between(1, 10));
  EXPECT_EQ(r.arguments->surrogates, 9);
  EXPECT_EQ(r.arguments->seed, 77u);
  EXPECT_TRUE(r.arguments->json);
  // The list 3,1,2 is accepted unsorted and compares equal to the range 1 to 3.
  const ArgumentsResult defaults = parse({"--series", "s.tms", "--delay", "1", "--dims", "3,1,2"});
  ASSERT_TRUE(defaults.arguments) << defaults.error;
  EXPECT_EQ(defaults.arguments->surrogates, kDefaultSurrogates);
  EXPECT_EQ(defaults.arguments->dimensions, Dimensions::between(1, 3));
  EXPECT_FALSE(defaults.arguments->theiler.has_value());
  // The largest 64-bit seed is accepted, and a Theiler window of 0 is kept as a value, distinct
  // from not given.
  const ArgumentsResult edges = parse({"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed",
                                       "18446744073709551615", "--theiler", "0", "--json", "--curves"});
  ASSERT_TRUE(edges.arguments) << edges.error;
  EXPECT_EQ(edges.arguments->seed, 18446744073709551615u);
  EXPECT_EQ(edges.arguments->theiler, 0);
  EXPECT_TRUE(edges.arguments->curves);
  const ArgumentsResult zero = parse({"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed", "0"});
  ASSERT_TRUE(zero.arguments) << zero.error;
  EXPECT_EQ(zero.arguments->seed, 0u);
}

TEST(ReportArguments, HelpAndVersionAreTextsToPrint) {
  // Help is neither arguments nor an error: only the text is filled in, for the caller to print.
  for (const char* flag : {"-h", "--help"}) {
    const ArgumentsResult r = parse({flag});
    EXPECT_FALSE(r.arguments.has_value());
    EXPECT_EQ(r.error, "");
    EXPECT_NE(r.text.find("--series"), std::string::npos) << r.text;
  }
  const ArgumentsResult v = parse({"--version"});
  EXPECT_EQ(v.text, std::string("corrsum-report ") + CORRSUM_VERSION + "\n");
}

TEST(ReportArguments, UnusableCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    // Each case checks that the error contains this string, so a case may give only the option
    // name.
    std::string error;  ///< the message, or a part of it naming the option
  };
  const Case cases[] = {
      {{}, "no curve file given (and no --series)"},
      {{"curve.dat"}, "cannot tell the embedding dimension of curve.dat: its name holds no number; give the "
                      "dimensions with --dims"},
      {{"--dims", "1,2", "a.dat"}, "--dims gives 2 dimensions for 1 file"},
      {{"--dims", "1,x", "a.dat", "b.dat"}, "--dims: \"1,x\" is not A..B or a list"},
      {{"c2.dat", "run/c2.dat"}, "embedding dimension 2 is given twice (run/c2.dat)"},
      {{"--window", "20", "c1.dat"}, "--window"},
      {{"--window", "1", "c1.dat"}, "--window"},
      {{"--max-c", "1.5", "c1.dat"}, "--max-c"},
      {{"--min-pairs", "-1", "c1.dat"}, "--min-pairs"},
      {{"--plot"}, "--plot"},
      {{"--colour", "red", "c1.dat"}, "--colour"},
      {{"--tolerance", "0.2", "c1.dat"}, "--tolerance"},
      {{"--points", "100", "c1.dat"}, "--points and --delay go together for curve files"},
      {{"--surrogates", "5", "c1.dat"}, "--surrogates needs --series"},
      {{"--series", "s.tms", "--dims", "1..3"}, "--series needs --delay T"},
      {{"--series", "s.tms", "--delay", "1"}, "--series needs --dims, such as 1..10"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "c1.dat"},
       "--series and curve files exclude each other (c1.dat)"},
      {{"--series", "s.tms", "--delay", "0", "--dims", "1..3"}, "--delay"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1,1"}, "--dims: a dimension is given twice"},
      // Not a number, or not a finite one: named, never taken.
      {{"--min-span", "nan", "c1.dat"}, "--min-span"},
      {{"--max-c", "nan", "c1.dat"}, "--max-c"},
      {{"--min-pairs", "nan", "c1.dat"}, "--min-pairs"},
      {{"--min-pairs", "inf", "c1.dat"}, "--min-pairs"},
      {{"--max-c", "-inf", "c1.dat"}, "--max-c"},
      // The seed is 0 .. 2^64 - 1 and nothing that wraps into it.
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed", "-1"}, "--seed"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed", "18446744073709551616"}, "--seed"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed", "99999999999999999999"}, "--seed"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--seed", "+5"}, "--seed"},
      {{"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--theiler", "-1"}, "--theiler"},
      {{"--theiler", "3", "c1.dat"}, "--theiler needs --series"},
      {{"--points", "100", "--delay", "auto", "c1.dat"},
       "--delay auto needs --series: curve files were made with a delay of their own"},
      {{"--series", "s.tms", "--delay", "automatic", "--dims", "1..3"},
       "--delay: Value automatic not in range 1 to 500"},
      {{"--curves", "c1.dat"}, "--curves needs --json"},
  };
  // Every case must fail to give arguments, and its message must contain the expected part.
  for (const Case& c : cases) {
    const ArgumentsResult r = parse(c.args);
    EXPECT_FALSE(r.arguments.has_value()) << c.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << "want \"" << c.error << "\", got \"" << r.error << "\"";
  }
}

TEST(ReportArguments, AnAutomaticDelayIsChosenOnceTheSeriesIsRead) {
  // With "auto" the delay stays empty until resolveAutoDelay has seen the series.
  ArgumentsResult r = parse({"--series", "s.tms", "--delay", "auto", "--dims", "1..3"});
  ASSERT_TRUE(r.arguments) << r.error;
  EXPECT_TRUE(r.arguments->autoDelay);
  EXPECT_FALSE(r.arguments->delay.has_value());

  // Each resolution works on its own copy, because resolveAutoDelay writes the chosen delay into
  // the arguments it is given.
  ReportArguments chosen = *r.arguments;
  // For white noise the mutual information has no minimum up to lag 200, so the delay falls back
  // to the autocorrelation, which drops below 1/e at lag 1.
  const DelayResolution noise = resolveAutoDelay(chosen, corrsum::testing::whiteNoise(2000));
  EXPECT_FALSE(noise.error);
  EXPECT_EQ(chosen.delay, 1);
  EXPECT_EQ(seriesOptionsOf(chosen).delay, 1);
  EXPECT_EQ(noise.note,
            "--delay auto: T = 1, the mutual information has no minimum up to 200; the autocorrelation falls below "
            "1/e at 1");

  ReportArguments refused = *r.arguments;
  // A random walk never decorrelates within 500 lags, so resolution fails and the delay stays
  // unset.
  const DelayResolution walk = resolveAutoDelay(refused, corrsum::testing::randomWalk(5000));
  ASSERT_TRUE(walk.error.has_value());
  EXPECT_EQ(walk.error->rfind("--delay auto: the series does not decorrelate within 500 lags", 0), 0u) << *walk.error;
  EXPECT_FALSE(refused.delay.has_value());

  // A delay given as a number is left alone.
  ArgumentsResult given = parse({"--series", "s.tms", "--delay", "0x10", "--dims", "1..3"});
  ASSERT_TRUE(given.arguments) << given.error;
  EXPECT_EQ(given.arguments->delay, 16);
  EXPECT_FALSE(given.arguments->autoDelay);
  const DelayResolution none = resolveAutoDelay(*given.arguments, corrsum::testing::whiteNoise(2000));
  EXPECT_FALSE(none.error);
  EXPECT_EQ(none.note, "");
  EXPECT_EQ(given.arguments->delay, 16);
}

}  // namespace
}  // namespace corrsum::report
