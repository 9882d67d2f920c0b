// The run driven inside the test's own process: answers from memory, the
// console into memory, the series and curve files in a directory of the
// test's own, and every end of the run caught and kept.
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/dialogue_records.h"
#include "tests/ended_run.h"
#include "tests/program_run.h"

namespace corrsum::testing {
namespace {

struct DriverResult {
  std::string console;
  int status = -1;               ///< what run() returned, -1 when it did not
  std::optional<EndedRun> ended;  ///< how a failure ended the run
};

DriverResult drive(const std::string& answers, CountingStrategy engine = CountingStrategy::fast) {
  RecordSource source = RecordSource::fromText(answers);
  StringSink console;
  DriverResult result;
  result.ended = runEndOf([&] {
    RunDriver driver(source, console, engine);
    result.status = driver.run();
  });
  result.console = console.bytes;
  return result;
}

class RunDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("s.tms", "0\n0.5\n1\n");
    ASSERT_LE(path("second.dat").size(), 64u) << "names are answered by their full path";
  }
  /// A file of the test's directory as the answer names it and the run
  /// connects it: by its full path.
  std::string path(std::string_view name) const { return fullPathIn(dir, name); }

  TempDir dir;
};

TEST_F(RunDriverTest, DialogueToCurveFiles) {
  // NDIM 1 has the one pair of the example run; NDIM 2 has two vectors, of
  // which only the first takes part, so no pair and an empty curve.
  const DriverResult result =
      drive(path("s.tms") + "\n3\n1\n0\n2\n1\n" + path("first.dat") + "\n2\n" + path("second.dat") + "\n");
  EXPECT_FALSE(result.ended.has_value()) << result.ended->report;
  EXPECT_EQ(result.status, 0);
  const std::string extremes =
      "  Minimum number in the time-series=   0.0000000E+00\r\n"
      "  Maximum number in the time-series=    1.000000    \r\n";
  EXPECT_EQ(result.console, kPrompts + jobPrompts(1) + jobPrompts(2) + loaded(3) + banner(1, path("first.dat")) +
                                extremes + "  R-Maximum =    1.000000    \r\n  Rat=   1000000.    \r\n" +
                                banner(2, path("second.dat")) + extremes +
                                "  R-Maximum =    2.000000    \r\n  Rat=   500000.0    \r\n");
  const std::string curve = readFile(dir / "first.dat");
  ASSERT_EQ(curve.size(), 163u * 32u);
  EXPECT_EQ(curve.substr(0, 32), " -0.6891631      0.0000000E+00\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "second.dat"));
  EXPECT_EQ(readFile(dir / "second.dat"), "");
}

TEST_F(RunDriverTest, BothCountingEnginesWriteTheSameCurves) {
  // A logistic-map series: distances spread over every decade of the scale.
  std::ostringstream series;
  double x = 0.3;
  for (int i = 0; i < 400; ++i) {
    x = 3.9 * x * (1.0 - x);
    series << x << "\n";
  }
  dir.write("logistic.tms", series.str());
  const auto answers = [&](const std::string& prefix) {
    return path("logistic.tms") + "\n400\n2\n1\n3\n1\n" + path(prefix + "1.dat") + "\n4\n" + path(prefix + "4.dat") +
           "\n2\n" + path(prefix + "2.dat") + "\n";
  };
  const DriverResult fast = drive(answers("f"), CountingStrategy::fast);
  const DriverResult reference = drive(answers("r"), CountingStrategy::reference);
  ASSERT_EQ(fast.status, 0);
  ASSERT_EQ(reference.status, 0);
  for (const char* ndim : {"1", "4", "2"}) {
    SCOPED_TRACE(ndim);
    const std::string curve = readFile(dir / (std::string("f") + ndim + ".dat"));
    EXPECT_GT(curve.size(), 1000u * 32u);
    EXPECT_EQ(curve, readFile(dir / (std::string("r") + ndim + ".dat")));
  }
}

TEST(CountingEngineNamed, OnlyReferenceChoosesTheReferenceCounter) {
  EXPECT_EQ(countingEngineNamed("reference"), CountingStrategy::reference);
  for (const char* other : {static_cast<const char*>(nullptr), "", "fast", "Reference", "reference "})
    EXPECT_EQ(countingEngineNamed(other), CountingStrategy::fast) << (other ? other : "(unset)");
}

// Each failure comes back to the test with its report and status; the
// process goes on, so every later case also shows that nothing of the end
// before it was left claimed.
TEST_F(RunDriverTest, FailuresEndTheRunWithTheirReport) {
  dir.write("flat.tms", "3\n3\n3\n");
  dir.write("taken.dat", "kept");
  struct Case {
    const char* name;
    std::string answers;
    std::string reportLine;
    unsigned exitStatus;
    std::string console;  ///< the console up to the end
  };
  const std::string job1 = path("s.tms") + "\n3\n1\n0\n";
  const Case cases[] = {
      {"MissingSeriesFile", path("none.tms") + "\n3\n",
       "corrsum: severe (29): file not found, unit 7, file " + path("none.tms") + "\r\n", 3221225501u, kNamePrompt},
      {"EndOfAnswers", job1, "corrsum: severe (24): end-of-file during read, unit -4, file CONIN$\r\n", 3221225496u,
       kPrompts},
      {"ExistingOutputFile", job1 + "1\n1\n" + path("taken.dat") + "\n",
       "corrsum: severe (10): cannot overwrite existing file, unit 8, file " + path("taken.dat") + "\r\n",
       3221225482u, kPrompts + jobPrompts(1) + loaded(3)},
      {"SeriesWithoutSpread", path("flat.tms") + "\n3\n1\n0\n1\n1\n" + path("flat.dat") + "\n",
       "corrsum: severe (174): the series has no spread, no distance bin can be formed, unit 8, file " +
           path("flat.dat") + "\r\n",
       3221225646u,
       kPrompts + jobPrompts(1) + loaded(3) + banner(1, path("flat.dat")) +
           "  Minimum number in the time-series=    3.000000    \r\n"
           "  Maximum number in the time-series=    3.000000    \r\n"
           "  R-Maximum =   0.0000000E+00\r\n"
           "  Rat= Infinity      \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DriverResult result = drive(c.answers);
    EXPECT_EQ(result.status, -1) << "a failure never returns to the caller";
    ASSERT_TRUE(result.ended.has_value());
    EXPECT_EQ(result.ended->exitStatus, c.exitStatus);
    EXPECT_EQ(result.ended->systemLine, "");
    const std::string& report = result.ended->report;
    ASSERT_EQ(report.substr(0, c.reportLine.size()), c.reportLine);
    EXPECT_EQ(tracebackBlockFault(std::string_view(report).substr(c.reportLine.size()), "corrsum_tests"), "");
    EXPECT_EQ(result.console, c.console);
  }
  EXPECT_EQ(readFile(dir / "taken.dat"), "kept");
  EXPECT_TRUE(std::filesystem::exists(dir / "flat.dat"));
  EXPECT_EQ(readFile(dir / "flat.dat"), "");
}

}  // namespace
}  // namespace corrsum::testing
