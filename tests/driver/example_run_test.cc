// The example run end to end: the console and the curve file byte for byte.
#include <gtest/gtest.h>

#include "tests/dialogue_records.h"
#include "tests/program_run.h"

namespace corrsum::testing {
namespace {

TEST(ExampleRun, ConsoleAndCurveFileByteForByte) {
  TempDir dir;
  dir.write("s.tms", "0\n0.5\n1\n");
  const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\nc1.dat\n", dir.path());
  // The banner pads the name to 64 bytes: "c1.dat" is 6 bytes, plus 58 blanks.
  const std::string name64 = "c1.dat" + std::string(58, ' ');
  EXPECT_EQ(result.out,
            kPrompts + jobPrompts(1) +
            "  Number of points in the input-Filename =           3\r\n"
            "  ****START CALCULATIONS *****\r\n"
            "\r\n\r\n"
            " ******* NDIM=           1 **********\r\n"
            " ******* Filename=\r\n"
            " " + name64 + " ***\r\n"
            "\r\n\r\n"
            "  Minimum number in the time-series=   0.0000000E+00\r\n"
            "  Maximum number in the time-series=    1.000000    \r\n"
            "  R-Maximum =    1.000000    \r\n"
            "  Rat=   1000000.    \r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);

  const std::string curve = readFile(dir / "c1.dat");
  // 163 rows of 32 bytes. The ASSERT keeps the substrings below within range.
  ASSERT_EQ(curve.size(), 163u * 32u);
  // Each row holds ln r and then ln C. The first two rows have ln C of zero.
  EXPECT_EQ(curve.substr(0, 64), " -0.6891631      0.0000000E+00\r\n -0.6852105      0.0000000E+00\r\n");
  // The last 32 bytes are exactly the final row, whose ln r is just below zero.
  EXPECT_EQ(curve.substr(curve.size() - 32), " -5.0024374E-04  0.0000000E+00\r\n");
}

}  // namespace
}  // namespace corrsum::testing
