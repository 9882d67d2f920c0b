// The progress texts as a user reads them on a terminal.
#include "report/progress_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corrsum::report {
namespace {

// Under a minute the seconds are rounded, so 44.6 gives 45 s and 59.6 rounds up into 1 min 00 s.
// From an hour on the minutes are rounded: 7629 s is 127.15 min, giving 2 h 07 min, and 7650 s is
// 127.5 min, giving 2 h 08 min. Negative and NaN durations read 0 s.
TEST(ReportProgressDisplay, Durations) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.0, "0 s"},           {0.4, "0 s"},           {44.6, "45 s"},          {59.4, "59 s"},
               {59.6, "1 min 00 s"},   {185.0, "3 min 05 s"},  {3599.4, "59 min 59 s"}, {3600.0, "1 h 00 min"},
               {7629.0, "2 h 07 min"}, {7650.0, "2 h 08 min"}, {-3.0, "0 s"},           {NAN, "0 s"}};
  for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

// The rest is extrapolated from the rate so far, elapsed times (1 - done) / done. For 0.25 done
// after 10 s that is 10 * 0.75 / 0.25 = 30 s. Until that rate means something, the result is
// nullopt.
TEST(ReportProgressDisplay, TimeLeftOnceTheRateSaysSomething) {
  EXPECT_EQ(timeLeft(0.25, 10.0), 30.0);
  EXPECT_EQ(timeLeft(0.5, 1.0), 1.0);
  EXPECT_EQ(timeLeft(1.0, 50.0), 0.0);
  EXPECT_EQ(timeLeft(0.005, 100.0), std::nullopt);  // under 1 % done
  EXPECT_EQ(timeLeft(0.5, 0.5), std::nullopt);      // under a second
  EXPECT_EQ(timeLeft(NAN, 10.0), std::nullopt);
}

// A default stage reads "curves" and has no counts. The percent is rounded down, so 0.8149 shows
// 81 %. A time left passes through durationText, so 70 s reads "1 min 10 s". With nullopt the
// "left" clause is dropped.
TEST(ReportProgressDisplay, LineNamesStagePercentAndTimeLeft) {
  AnalysisStage stage;
  EXPECT_EQ(progressLine(stage, 0.123, std::nullopt), "curves: 12 % of all pairs");
  stage.set(AnalysisStage::kSegments, 2, 4);
  EXPECT_EQ(progressLine(stage, 0.4, 70.0), "segment 2 of 4: 40 % of all pairs, about 1 min 10 s left");
  stage.set(AnalysisStage::kSurrogates, 3, 19);
  EXPECT_EQ(progressLine(stage, 0.8149, 12.2), "surrogate 3 of 19: 81 % of all pairs, about 12 s left");
  // Rounded down, so 100 % means all; held within 0 to 100.
  EXPECT_EQ(progressLine(stage, 0.99999, 0.2), "surrogate 3 of 19: 99 % of all pairs, about 0 s left");
  EXPECT_EQ(progressLine(stage, 1.3, std::nullopt), "surrogate 3 of 19: 100 % of all pairs");
  EXPECT_EQ(progressLine(stage, -0.1, std::nullopt), "surrogate 3 of 19: 0 % of all pairs");
}

// The time is pairs over rate: 123456789 / 1e6 is 123.5 s, shown as 2 min 03 s. 4e12 / 1e8 is
// 40000 s, about 666.7 min, shown as 11 h 07 min. Past an hour the hints for shortening the run
// are appended after the plan line.
TEST(ReportProgressDisplay, PlanStatesPairsTimeAndHowToShortenALongRun) {
  EXPECT_EQ(countPlanText(123456789, std::nullopt), "counting up to 1.23e+08 pairs\n");
  EXPECT_EQ(countPlanText(123456789, 1.0e6), "counting up to 1.23e+08 pairs (up to about 2 min 03 s at this machine's rate)\n");
  const std::string long_ = countPlanText(4'000'000'000'000, 1.0e8);
  EXPECT_EQ(long_.rfind("counting up to 4e+12 pairs (up to about 11 h 07 min at this machine's rate)\n", 0), 0u) << long_;
  for (const char* hint : {"more than an hour", "--points", "--surrogates", "mpirun -np K corrsum-report-mpi"}) {
    EXPECT_NE(long_.find(hint), std::string::npos) << hint;
  }
  // Just under an hour: no advice.
  EXPECT_EQ(countPlanText(3599, 1.0).find("hour"), std::string::npos);
}

}  // namespace
}  // namespace corrsum::report
