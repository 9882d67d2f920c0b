// The math form a curve logarithm that cannot be taken ends the run with.
#include "failure/math_failure.h"

#include <gtest/gtest.h>

#include "tests/ended_run.h"
#include "tests/program_run.h"

namespace corrsum {
namespace {

// For each kind the run must end with status 3, no system-error line, an empty line and two math
// lines, then a well-formed traceback block naming the test binary.
TEST(MathFailure, EmptyLineTwoMathLinesAndBlockWithStatusThree) {
  struct Case {
    MathKind kind;
    const char* lines;
  };
  const Case cases[] = {
      {MathKind::sing, "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n"},
      {MathKind::domain, "\r\nrun-time error M6201: MATH\r\n- log: DOMAIN error\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto ended = testing::runEndOf([&] { mathFailure(c.kind); });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->exitStatus, 3u);
    EXPECT_EQ(ended->systemLine, "");
    const std::string lines = c.lines;
    // Only this prefix is compared exactly; the rest goes to tracebackBlockFault, whose empty
    // result means the block passed.
    ASSERT_EQ(ended->report.substr(0, lines.size()), lines);
    EXPECT_EQ(testing::tracebackBlockFault(std::string_view(ended->report).substr(lines.size()), "corrsum_tests"), "");
  }
}

}  // namespace
}  // namespace corrsum
