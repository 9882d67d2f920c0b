// The Eckmann-Ruelle limit 2 log10 N: where an estimate stands against it
// and the points it would need.
#include "report/analysis/eckmann_ruelle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corrsum::report {
namespace {

TEST(ReportEckmannRuelle, EstimatesStandBelowNearOrAboveTheLimit) {
  struct Case {
    double dimension, points;
    LimitStanding standing;
  };
  const Case cases[] = {
      {2.05, 10000, LimitStanding::below},  // limit 8
      {7.5, 10000, LimitStanding::below},   // exactly the margin below: not yet near
      {7.6, 10000, LimitStanding::near},
      {8.0, 10000, LimitStanding::above},
      {9.3, 10000, LimitStanding::above},
      {3.6, 100, LimitStanding::near},  // limit 4
      {3.4, 100, LimitStanding::below},
  };
  for (const Case& c : cases) {
    const EckmannRuelleCheck check = checkEckmannRuelle(c.dimension, c.points);
    EXPECT_DOUBLE_EQ(check.limit, 2.0 * std::log10(c.points));
    EXPECT_EQ(check.standing, c.standing) << c.dimension << " of " << c.points;
  }
}

TEST(ReportEckmannRuelle, ThePointsNeededPutTheEstimateClearOfTheLimit) {
  const EckmannRuelleCheck check = checkEckmannRuelle(7.6, 10000);
  EXPECT_NEAR(check.pointsAtLimit, 6309.57, 0.01);   // 10^3.8
  EXPECT_NEAR(check.pointsNeeded, 11220.18, 0.01);  // 10^4.05
  // With the points needed, the same estimate is no longer near the limit.
  EXPECT_EQ(checkEckmannRuelle(7.6, check.pointsNeeded + 1.0).standing, LimitStanding::below);
  EXPECT_EQ(check.note,
            "D = 7.60 is near the limit 2 log10 N = 8.00 of 10000 points; 11221 points would put it clear of the "
            "limit");
  EXPECT_EQ(checkEckmannRuelle(2.05, 10000).note, "D = 2.05 is below the limit 2 log10 N = 8.00 of 10000 points");
}

}  // namespace
}  // namespace corrsum::report
