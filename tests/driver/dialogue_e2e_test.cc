// The dialogue as a user meets it: prompts, answers on a pipe, the job loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/dialogue_records.h"
#include "tests/program_run.h"

namespace corrsum::testing {
namespace {

// Each test gets a fresh directory holding only s.tms, a series of three values: 0, 0.5 and 1.
class DialogueTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("s.tms", "0\n0.5\n1\n"); }
  TempDir dir;
};

// Each answer set is file s.tms, 3 points, delay 1 and range flag 0, followed by the job count.
TEST_F(DialogueTest, JobCountOfZeroOrLessAsksNoDimensionAndCreatesNothing) {
  for (const char* count : {"0", "-3"}) {
    const ProgramResult result = runCorrsum(std::string("s.tms\n3\n1\n0\n") + count + "\n", dir.path());
    // The series is still loaded and counted even when no job follows.
    EXPECT_EQ(result.out, kPrompts + loaded(3));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
  // A count of 1 means s.tms alone remains, so neither job count created any file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(DialogueTest, DimensionsAndNamesAlternateAndJobsRunInOrder) {
  // Two jobs, both in dimension 1. Both questions of both jobs are asked before the series is
  // loaded.
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n2\n1\nfirst.dat\n1\nsecond.dat\n", dir.path());
  const std::string scale =
      "  Minimum number in the time-series=   0.0000000E+00\r\n"
      "  Maximum number in the time-series=    1.000000    \r\n"
      "  R-Maximum =    1.000000    \r\n"
      "  Rat=   1000000.    \r\n";
  // The scale records follow each banner, so they appear once per job even when nothing differs
  // between the jobs.
  EXPECT_EQ(result.out, kPrompts + jobPrompts(1) + jobPrompts(2) + loaded(3) + banner(1, "first.dat") + scale +
                            banner(1, "second.dat") + scale);
  EXPECT_EQ(result.exitStatus, 0);
  // Same series and same dimension give the same bytes, whatever the file name.
  EXPECT_EQ(readFile(dir / "first.dat"), readFile(dir / "second.dat"));
  // 163 rows of 32 bytes each. A row is a field of 11, six blanks, a field of 13 and CR LF.
  EXPECT_EQ(readFile(dir / "first.dat").size(), 163u * 32u);
}

TEST_F(DialogueTest, AnswersAreTakenFromLinesOfTheirOwn) {
  // "2 out.dat" gives 2 and the name still comes from the next line; blank
  // lines before a number are passed over without a new prompt; "3.7" is 3
  // points; "  9 " a range flag that is not 1.
  const ProgramResult result =
      runCorrsum("  s.tms  \n\n   \n3.7\n1 5\n  9 \n1\n2 out.dat\nc2.dat\n", dir.path());
  // Only the prompt prefix is compared here, because the rest of the console depends on the scale
  // records checked below.
  EXPECT_EQ(result.out.substr(0, kPrompts.size() + jobPrompts(1).size()), kPrompts + jobPrompts(1));
  // The job took dimension 2 from "2 out.dat" and its name from the following line.
  EXPECT_NE(result.out.find(loaded(3) + banner(2, "c2.dat")), std::string::npos);
  // Range flag 9 leaves the scale unwidened: 2 * 1^2.
  EXPECT_NE(result.out.find("  R-Maximum =    2.000000    \r\n"), std::string::npos);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "c2.dat"));
  // The rest of the dimension line is discarded, so no file of that name appears.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
}

TEST_F(DialogueTest, NullAnswersLeaveTheirFieldAtZero) {
  // A null point count reads nothing; the null range flag stays 0 and the
  // null job count asks nothing.
  const ProgramResult result = runCorrsum("s.tms\n,\n1\n/\n3*\n", dir.path());
  // The zero-point load still prints its records and the run ends with status 0.
  EXPECT_EQ(result.out, kPrompts + loaded(0));
  EXPECT_EQ(result.exitStatus, 0);
}

// 64 'n' followed by "tail" is cut to the 64-byte field. Both the file name and the banner hold
// exactly those 64 bytes, with no padding.
TEST_F(DialogueTest, ANameLongerThanTheFieldUsesItsFirstSixtyFourBytes) {
  const std::string name64(64, 'n');
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\n" + name64 + "tail\n", dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / name64));
  EXPECT_NE(result.out.find(" ******* Filename=\r\n " + name64 + " ***\r\n"), std::string::npos);
}

// The second job's create is refused because the first job already made c.dat. The run ends with
// status 10.
TEST_F(DialogueTest, TheSameDimensionMayBeAskedTwiceButNotTheSameFile) {
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n2\n1\nc.dat\n1\nc.dat\n", dir.path());
  EXPECT_EQ(result.err.rfind("corrsum: severe (10): cannot overwrite existing file, unit 8, file " +
                                 (dir / "c.dat").string() + "\r\n",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(result.exitStatus, 10);
  // The first job is complete; nothing of the second job was printed.
  EXPECT_EQ(readFile(dir / "c.dat").size(), 163u * 32u);
  // find equal to rfind means a single NDIM banner, so the second job printed nothing.
  EXPECT_EQ(result.out.find("NDIM"), result.out.rfind("NDIM"));
}

// One refused answer: its dialogue input, the start of the expected report, the exit status, and
// how many CR LF records were shown before the end.
struct RefusedAnswer {
  const char* name;
  const char* input;
  const char* report;
  int exitStatus;
  int promptsShown;  // records of the dialogue on stdout before the end
};

// A failing case is shown by its name, not by the bytes of the struct.
void PrintTo(const RefusedAnswer& c, std::ostream* os) { *os << c.name; }

class RefusedAnswerTest : public ::testing::TestWithParam<RefusedAnswer> {};

// Answers no delay embedding can take are refused right after they are read.
TEST_P(RefusedAnswerTest, EndsTheRunBeforeTheNextPrompt) {
  TempDir dir;
  dir.write("s.tms", "0\n0.5\n1\n");
  const RefusedAnswer& c = GetParam();
  const ProgramResult result = runCorrsum(c.input, dir.path());
  EXPECT_EQ(result.err.rfind(c.report, 0), 0u) << result.err;
  EXPECT_EQ(result.exitStatus, c.exitStatus);
  std::string expected = kPrompts + jobPrompts(1);
  std::size_t end = 0;
  // Advances to the end of the promptsShown-th record. For example, 7 covers the six records of
  // kPrompts (the range question spans two) plus the first dimension prompt.
  for (int i = 0; i < c.promptsShown; ++i) end = expected.find("\r\n", end) + 2;
  EXPECT_EQ(result.out, expected.substr(0, end));
  // s.tms alone remains: the refusal comes before the series is loaded or any curve file is
  // created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The lambda takes each test's name from the case's `name` field.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, RefusedAnswerTest,
    ::testing::Values(
        RefusedAnswer{"ZeroDelay", "s.tms\n3\n0\n0\n1\n1\nc.dat\n",
                      "corrsum: severe (171): decorrelation time T=0 is out of range, allowed are 1 to 2147483647\r\n",
                      171, 3},
        RefusedAnswer{"NegativeDelay", "s.tms\n3\n-4\n",
                      "corrsum: severe (171): decorrelation time T=-4 is out of range, allowed are 1 to 2147483647\r\n",
                      171, 3},
        RefusedAnswer{"ZeroDimension", "s.tms\n3\n1\n0\n1\n0\nc.dat\n",
                      "corrsum: severe (172): embedding dimension NDIM=0 is out of range, allowed are 1 to "
                      "2147483647\r\n",
                      172, 7},
        RefusedAnswer{"TooManyPoints", "s.tms\n150001\n1\n",
                      "corrsum: severe (173): number of points 150001 is out of range, allowed are at most 150000\r\n",
                      173, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DialogueLimits, AHugeJobCountCostsNothingUntilItsJobsAreGiven) {
  TempDir dir;
  dir.write("s.tms", "0\n0.5\n1\n");
  // Only one job is given after a job count of 2000000000.
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n2000000000\n1\nc1.dat\n", dir.path());
  EXPECT_EQ(result.err.rfind("corrsum: severe (24): end-of-file during read, unit -4, file CONIN$\r\n", 0), 0u)
      << result.err;
  EXPECT_EQ(result.exitStatus, 24);
  // The second dimension prompt appears, then end of input ends the run with 24. The count itself
  // is accepted, and the series is never loaded.
  EXPECT_EQ(result.out, kPrompts + jobPrompts(1) + dimensionPrompt(2));
}

TEST(DialogueLimits, LargeDelayAndDimensionAreAcceptedAndGiveNoVectors) {
  TempDir dir;
  dir.write("s.tms", "0\n0.5\n1\n");
  // Delay 2147483647 and dimension 2147483647, the upper ends of the allowed ranges, over three
  // points.
  const ProgramResult result =
      runCorrsum("s.tms\n3\n2147483647\n0\n2\n3\nbig-t.dat\n2147483647\nbig-m.dat\n", dir.path());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
  // No delay vector fits in three values, so both files are created but stay empty.
  EXPECT_EQ(readFile(dir / "big-t.dat"), "");
  EXPECT_EQ(readFile(dir / "big-m.dat"), "");
  // All ten digits of 2147483647 fit the 12-column field.
  EXPECT_NE(result.out.find(" ******* NDIM=  2147483647 **********\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corrsum::testing
