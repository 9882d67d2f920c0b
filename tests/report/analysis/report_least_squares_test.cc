// The one least-squares line and standard error behind every slope,
// dimension, trend and error bar of the analysis.
#include "report/analysis/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corrsum::report {
namespace {

TEST(LeastSquares, TheWorkedExampleOfTheHeader) {
  const std::vector<double> xs{1, 2, 3}, ys{1, 3, 4};
  const LineFit fit = fitLine(xs, ys);
  EXPECT_DOUBLE_EQ(fit.slope, 1.5);
  EXPECT_DOUBLE_EQ(fit.spreadX, 2.0);
  EXPECT_NEAR(fit.slopeError, std::sqrt(1.0 / 12.0), 1e-15);
  // The curve points' slope is the same fit, to the last bit.
  const std::vector<CurvePoint> points{{1, 1}, {2, 3}, {3, 4}};
  EXPECT_EQ(leastSquaresSlope(points), fit.slope);
}

TEST(LeastSquares, ExactAndDegenerateLines) {
  // Two points: the line fits exactly, no error.
  const std::vector<double> two{0, 1}, rise{5, 7};
  EXPECT_EQ(fitLine(two, rise).slope, 2.0);
  EXPECT_EQ(fitLine(two, rise).slopeError, 0.0);
  // Points on a line far from the origin and close together lose no
  // digits: sums about the means.
  std::vector<double> xs, ys;
  for (int i = 0; i < 31; ++i) {
    xs.push_back(1e6 + 0.005 * i);
    ys.push_back(1.7 * xs.back() - 3.0);
  }
  EXPECT_NEAR(fitLine(xs, ys).slope, 1.7, 1e-6);
  // No spread in x: no slope.
  const std::vector<double> same{2, 2, 2}, any{1, 2, 3};
  EXPECT_TRUE(std::isnan(fitLine(same, any).slope));
  EXPECT_EQ(fitLine(same, any).spreadX, 0.0);
}

TEST(LeastSquares, StandardErrorOfTheMean) {
  EXPECT_NEAR(standardError(std::vector<double>{1, 2, 3}), std::sqrt(1.0 / 3.0), 1e-15);
  EXPECT_EQ(standardError(std::vector<double>{4.2}), 0.0);
  EXPECT_EQ(standardError(std::vector<double>{}), 0.0);
  EXPECT_EQ(standardError(std::vector<double>{2.5, 2.5, 2.5, 2.5}), 0.0);
}

// Error bars combine their parts by plain IEEE arithmetic, so they read
// the same on every processor (the C library's hypot does not).
TEST(LeastSquares, ErrorsInQuadrature) {
  EXPECT_DOUBLE_EQ(inQuadrature({0.3, 0.4}), 0.5);
  EXPECT_EQ(inQuadrature({0.0, 0.0, 0.0}), 0.0);
  EXPECT_EQ(inQuadrature({0.012, 0.0}), 0.012);
  // A pair whose hypot ends in ...ae5 on x86-64 and ...ae6 on aarch64 with
  // glibc; the rounded square root of the rounded sum is ...ae6 on both.
  EXPECT_EQ(inQuadrature({0x1.c774244c9c5ap-2, 0x1.8b445eb9c0bb4p-4}), 0x1.d20cdb30abae6p-2);
}

}  // namespace
}  // namespace corrsum::report
