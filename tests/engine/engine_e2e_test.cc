// Whole runs through the engine: loading, scale records, curve files.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/program_run.h"

namespace corrsum::testing {
namespace {

// The console lines from the count record to the end of the run.
std::string afterDialogue(const ProgramResult& result) {
  // Everything from the count record onward, so the dialogue prompts before it never enter a
  // comparison; an empty string if the record never appears.
  const std::size_t at = result.out.find("  Number of points");
  return at == std::string::npos ? std::string() : result.out.substr(at);
}

// Starts at the minimum record, so the text runs through R-Maximum, Rat and whatever the run
// prints after them; empty if the scale was never reported.
std::string scaleRecords(const ProgramResult& result) {
  const std::size_t at = result.out.find("  Minimum number");
  return at == std::string::npos ? std::string() : result.out.substr(at);
}

// Each curve record is exactly 32 bytes, including its CR LF, so record i starts at byte i * 32;
// row 1259, for example, spans bytes 40288 to 40319.
std::string row(int index, const std::string& curve) { return curve.substr(static_cast<std::size_t>(index) * 32, 32); }

// Requesting 4 of the values 1, 1, 1, 5 in dimension 1 pairs only the three equal values, so every
// pair lands in bin 1 and every sampled row holds all of them.
TEST(CurveFile, AllPairsAtDistanceZeroWriteEveryVisit) {
  TempDir dir;
  dir.write("s.tms", "1\n1\n1\n5\n");
  // The answers in order: series file, values requested, T, range flag, number of jobs, then each
  // job's dimension and curve file.
  const ProgramResult result = runCorrsum("s.tms\n4\n1\n0\n1\n1\nc.dat\n", dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(scaleRecords(result),
            "  Minimum number in the time-series=    1.000000    \r\n"
            "  Maximum number in the time-series=    5.000000    \r\n"
            "  R-Maximum =    16.00000    \r\n"
            "  Rat=   62500.00    \r\n");
  const std::string curve = readFile(dir / "c.dat");
  // The curve always has 1260 sampled rows, even when every pair sits in the first bin.
  ASSERT_EQ(curve.size(), 1260u * 32u);
  // ln(1 / 62500) / 2 and ln(2 / 62500) / 2 at bins 1 and 2 ...
  EXPECT_EQ(row(0, curve), "  -5.521461      0.0000000E+00\r\n");
  EXPECT_EQ(row(1, curve), "  -5.174887      0.0000000E+00\r\n");
  // ... bin 100 twice in a row, then bin 101 ...
  EXPECT_EQ(row(99, curve), row(100, curve));
  EXPECT_EQ(row(100, curve), "  -3.218876      0.0000000E+00\r\n");
  EXPECT_EQ(row(101, curve), "  -3.213901      0.0000000E+00\r\n");
  // ... and bin 999000 last.
  EXPECT_EQ(row(1259, curve), "   1.385794      0.0000000E+00\r\n");
  // Bytes from 15 onward are the second column: with all pairs in bin 1, every row's fraction is
  // 1, so its logarithm is zero.
  for (int i = 0; i < 1260; ++i) EXPECT_EQ(row(i, curve).substr(15), "  0.0000000E+00\r\n");
}

TEST(CurveFile, CountsRiseTowardsOne) {
  // Series 0, 1, 3, 6, 10 in dimension 1: L = 4, six pairs at squared
  // distances 1, 4, 9, 4, 25 and 9 (pairs among x(1) .. x(4)).
  TempDir dir;
  dir.write("s.tms", "0\n1\n3\n6\n10\n");
  // Five values requested, T 1, range flag 0, one job in dimension 1.
  const ProgramResult result = runCorrsum("s.tms\n5\n1\n0\n1\n1\nc.dat\n", dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  const std::string curve = readFile(dir / "c.dat");
  // Rat = 1e6 / 100: distance 1 is bin 10001, so the first row is bin 10100
  // (r^2 = 1.01) with one pair of six: ln(1/6). The last pair (36) lies
  // below bin 999000, which holds all six.
  EXPECT_EQ(row(0, curve), "  4.9751606E-03  -1.791759    \r\n");
  // Bin 999000 at Rat 10000 is r^2 = 99.9, so the first column is ln(99.9) / 2 = 2.302085; all six
  // pairs lie at or below it, giving ln(1) = 0.
  EXPECT_EQ(curve.substr(curve.size() - 32), "   2.302085      0.0000000E+00\r\n");
}

// With values 0 and 1 in dimension 2, R-Maximum is 2 * 1^2 = 2; only flag 1 multiplies it by 1.1,
// while 0 and 5 leave it unchanged.
TEST(DistanceScaleRecords, RangeFlagWidensOnlyForOne) {
  struct Case {
    const char* flag;
    const char* records;
  } cases[] = {
      {"0",
       "  Minimum number in the time-series=   0.0000000E+00\r\n"
       "  Maximum number in the time-series=    1.000000    \r\n"
       "  R-Maximum =    2.000000    \r\n"
       "  Rat=   500000.0    \r\n"},
      {"1",
       "  Minimum number in the time-series=   0.0000000E+00\r\n"
       "  Maximum number in the time-series=    1.000000    \r\n"
       "  R-Maximum =    2.200000    \r\n"
       "  Rat=   454545.4    \r\n"},
      {"5",
       "  Minimum number in the time-series=   0.0000000E+00\r\n"
       "  Maximum number in the time-series=    1.000000    \r\n"
       "  R-Maximum =    2.000000    \r\n"
       "  Rat=   500000.0    \r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("s.tms", "0\n1\n");
    // Two values, T 1, the case's range flag, one job in dimension 2.
    const ProgramResult result = runCorrsum(std::string("s.tms\n2\n1\n") + c.flag + "\n1\n2\nc.dat\n", dir.path());
    EXPECT_EQ(scaleRecords(result), c.records) << c.flag;
    EXPECT_EQ(result.exitStatus, 0);
    // Two values give no vector pair in dimension 2: an empty curve file.
    EXPECT_EQ(readFile(dir / "c.dat"), "");
  }
}

// The squared range (6e19)^2 = 3.6e39 exceeds the float maximum, so R-Maximum becomes infinite and
// Rat 0, and every pair falls into bin 1.
TEST(DistanceScaleRecords, RangeBeyondTheFloatRangeGivesInfiniteLnR) {
  TempDir dir;
  dir.write("s.tms", "-3e19\n3e19\n0\n");
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\nc.dat\n", dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  // Both records are searched as one adjacent pair, so they must be printed consecutively.
  EXPECT_NE(result.out.find("  R-Maximum =  Infinity      \r\n  Rat=  0.0000000E+00\r\n"), std::string::npos);
  const std::string curve = readFile(dir / "c.dat");
  ASSERT_EQ(curve.size(), 1260u * 32u);
  // Each row's r is taken as bin / Rat, so with Rat 0 the first column prints as Infinity on every
  // row.
  EXPECT_EQ(row(0, curve), " Infinity        0.0000000E+00\r\n");
}

// One loading scenario: the name gives the test its suffix, the file holds the raw series bytes,
// and the request is typed at the count prompt as given.
struct LoadingCase {
  const char* name;
  const char* file;
  const char* requested;
  const char* console;  // from the count record on, without the job
};

// A failing case is shown by its name, not by the bytes of the struct.
void PrintTo(const LoadingCase& c, std::ostream* os) { *os << c.name; }

// The cases are supplied by the instantiation below.
class SeriesLoadingTest : public ::testing::TestWithParam<LoadingCase> {};

TEST_P(SeriesLoadingTest, CountRecordAndExtremes) {
  const LoadingCase& c = GetParam();
  TempDir dir;
  dir.write("s.tms", c.file);
  // Only the requested count changes; T 1, range flag 0 and one dimension-1 job stay fixed.
  const ProgramResult result = runCorrsum(std::string("s.tms\n") + c.requested + "\n1\n0\n1\n1\nc.dat\n", dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  const std::string console = afterDialogue(result);
  // The count record's first line (through its CR LF) is joined to the scale records, then
  // everything from R-Maximum on is cut, leaving just the count and the two extremes to compare.
  const std::string records = console.substr(0, console.find("\r\n") + 2) + scaleRecords(result);
  EXPECT_EQ(records.substr(0, records.find("  R-Maximum")), c.console);
}

// The lambda names each instance after the case's name field, and gtest accepts only letters,
// digits and underscores there, which the names keep to.
INSTANTIATE_TEST_SUITE_P(
    Loading, SeriesLoadingTest,
    ::testing::Values(
        LoadingCase{"FewerValuesThanRequested", "3\n1\n2\n", "5",
                    "  Number of points in the input-Filename =           3\r\n"
                    "  Minimum number in the time-series=    1.000000    \r\n"
                    "  Maximum number in the time-series=    3.000000    \r\n"},
        LoadingCase{"MoreValuesThanRequested", "1\n2\n3\n100\n-100\n", "3",
                    "  Number of points in the input-Filename =           3\r\n"
                    "  Minimum number in the time-series=    1.000000    \r\n"
                    "  Maximum number in the time-series=    3.000000    \r\n"},
        LoadingCase{"NothingRequested", "4\n5\n", "0",
                    "  Number of points in the input-Filename =           0\r\n"
                    "  Minimum number in the time-series=   0.0000000E+00\r\n"
                    "  Maximum number in the time-series=   0.0000000E+00\r\n"},
        LoadingCase{"NegativeRequestShownAsGiven", "4\n5\n", "-7",
                    "  Number of points in the input-Filename =          -7\r\n"
                    "  Minimum number in the time-series=   0.0000000E+00\r\n"
                    "  Maximum number in the time-series=   0.0000000E+00\r\n"},
        LoadingCase{"EmptyFile", "", "10",
                    "  Number of points in the input-Filename =           0\r\n"
                    "  Minimum number in the time-series=   0.0000000E+00\r\n"
                    "  Maximum number in the time-series=   0.0000000E+00\r\n"},
        LoadingCase{"FirstValueOfEachLineOnly", "1.0 9.0\n\n2.0\n", "2",
                    "  Number of points in the input-Filename =           2\r\n"
                    "  Minimum number in the time-series=    1.000000    \r\n"
                    "  Maximum number in the time-series=    2.000000    \r\n"},
        LoadingCase{"ControlZLineEndsTheSeries", "4\n\x1a\n9\n", "3",
                    "  Number of points in the input-Filename =           1\r\n"
                    "  Minimum number in the time-series=    4.000000    \r\n"
                    "  Maximum number in the time-series=    4.000000    \r\n"},
        LoadingCase{"NullLineCountsAsAZeroValue", "5\n,\n7\n", "3",
                    "  Number of points in the input-Filename =           3\r\n"
                    "  Minimum number in the time-series=   0.0000000E+00\r\n"
                    "  Maximum number in the time-series=    7.000000    \r\n"},
        LoadingCase{"CrLfLinesAndNoFinalLineFeed", "-2\r\n6\r\n5.0", "9",
                    "  Number of points in the input-Filename =           3\r\n"
                    "  Minimum number in the time-series=   -2.000000    \r\n"
                    "  Maximum number in the time-series=    6.000000    \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three equal values in dimension 1 give one pair but R-Maximum 0 and Rat infinite, so no bin can
// hold the pair.
TEST(NoSpread, AJobWithPairsAndNoBinsEndsTheRunAndKeepsItsEmptyFile) {
  TempDir dir;
  dir.write("s.tms", "3\n3\n3\n");
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\nflat.dat\n", dir.path());
  EXPECT_NE(result.out.find("  R-Maximum =   0.0000000E+00\r\n  Rat= Infinity      \r\n"), std::string::npos);
  // rfind starting at 0 can only match at position 0, so this checks that the error stream begins
  // with the message and leaves anything after it unchecked.
  EXPECT_EQ(result.err.rfind("corrsum: severe (174): the series has no spread, no distance bin can be formed, "
                             "unit 8, file " +
                                 (dir / "flat.dat").string() + "\r\n",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(result.exitStatus, 174);
  // The curve file is opened before counting starts, so it exists even though the run stopped with
  // status 174.
  EXPECT_TRUE(std::filesystem::exists(dir / "flat.dat"));
  EXPECT_EQ(readFile(dir / "flat.dat"), "");
}

// Two values in dimension 1 give no pair at all, so a scale that forms no bins never matters and
// the run ends normally.
TEST(NoSpread, AJobWithoutPairsCompletesWithAnEmptyFile) {
  TempDir dir;
  dir.write("s.tms", "3\n3\n");
  const ProgramResult result = runCorrsum("s.tms\n2\n1\n0\n1\n1\nflat.dat\n", dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(dir / "flat.dat"), "");
}

}  // namespace
}  // namespace corrsum::testing
