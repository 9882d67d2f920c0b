// The sampling schedule and the rows built from accumulated counts.
#include "engine/correlation_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corrsum {
namespace {

// The first hundred visits are bins 1 to 100 one by one; after them each decade from 100 up gets
// 290 visits, so the whole schedule rises, never reaching a million, and ends at 999000.
TEST(SamplingSchedule, VisitsOfEachDecade) {
  const auto& visits = samplingSchedule();
  for (int b = 1; b <= 100; ++b) EXPECT_EQ(visits[b - 1], b);
  for (std::int32_t base : {100, 1000, 10000, 100000}) {
    // The count starts at index 100, so the second visit of bin 100 is counted in the decade of
    // 100, not the first.
    const auto inDecade = std::count_if(visits.begin() + 100, visits.end(), [&](std::int32_t b) {
      return b >= base && b < 10 * base;
    });
    EXPECT_EQ(inDecade, 290) << base;
  }
  EXPECT_EQ(visits[100], 100);
  EXPECT_EQ(visits.back(), 999000);
  EXPECT_EQ(*std::max_element(visits.begin(), visits.end()), 999000);
  EXPECT_TRUE(std::is_sorted(visits.begin(), visits.end()));
}

// A doubled bin is where the steps of one k end and those of the next begin on the same bin, as
// 3000 ends k = 2 and starts k = 3.
TEST(SamplingSchedule, DoubledBinsAreVisitedTwiceInARow) {
  const auto& visits = samplingSchedule();
  std::vector<std::int32_t> doubled;
  for (int v = 1; v < kScheduleVisits; ++v)
    if (visits[v] == visits[v - 1]) doubled.push_back(visits[v]);
  const std::vector<std::int32_t> expected = {100,   200,   300,    500,    600,    2000,   3000,   5000,  6000,
                                              20000, 30000, 50000,  60000,  200000, 300000, 500000, 600000};
  EXPECT_EQ(doubled, expected);
  // Each double adds a visit but no new sample, so visits minus doubles gives the count of
  // distinct bins.
  EXPECT_EQ(kScheduleVisits - static_cast<int>(doubled.size()), kDistinctSampledBins);
  const auto& distinct = sampledBins();
  // Finding no neighbours with the earlier one greater or equal means the distinct bins strictly
  // increase.
  EXPECT_TRUE(std::adjacent_find(distinct.begin(), distinct.end(), std::greater_equal<>()) == distinct.end());
  // visitSampleIndex maps each visit to its slot among the distinct bins, so both visits of a
  // doubled bin share one slot.
  for (int v = 0; v < kScheduleVisits; ++v) EXPECT_EQ(distinct[visitSampleIndex()[v]], visits[v]);
}

TEST(SamplingSchedule, StepsWithinOneDecade) {
  // The decade of P = 1000: k = 3 runs 3000, 3030, ... 3990.
  const auto& visits = samplingSchedule();
  const auto first = std::find(visits.begin(), visits.end(), 3000);
  ASSERT_NE(first, visits.end());
  // Steps of 30 for k = 3 in this decade: 3000 plus 33 steps is 3990, at offset 34 because 3000
  // comes twice.
  EXPECT_EQ(*(first + 1), 3000);  // the end of k = 2 and the start of k = 3
  EXPECT_EQ(*(first + 2), 3030);
  EXPECT_EQ(*(first + 34), 3990);
  EXPECT_EQ(*(first + 35), 4000);
}

TEST(CurveRow, RoundingsOfOneRow) {
  // One pair at squared distance 0.25 with Rat 1e6: the first row is bin 252000.
  const CurveRow row = curveRow(252000, 1, 1, 1000000.0f).row;
  // count equals pairs, so C is 1 and ln C is exactly 0.
  EXPECT_EQ(row.lnR, -0.6891631f);
  EXPECT_EQ(row.lnC, 0.0f);
  const CurveRow last = curveRow(999000, 1, 1, 1000000.0f).row;
  EXPECT_EQ(last.lnR, -5.0024374e-04f);
}

TEST(CurveRow, NormaliserBeyondThirtyTwoBitsStaysExact) {
  // 3e9 pairs: a 32-bit normaliser would be negative.
  const PairCount pairs = 3000000000;
  // 3e9 over 3e9 gives ln 1 = 0 and half of it gives ln 0.5, which both hold only when the
  // normaliser stays 64-bit.
  EXPECT_EQ(curveRow(1000, pairs, pairs, 1000.0f).row.lnC, 0.0f);
  EXPECT_EQ(curveRow(1000, pairs / 2, pairs, 1000.0f).row.lnC, static_cast<float>(std::log(0.5)));
  // The count is rounded to float first: 2^24 + 1 becomes 2^24.
  const PairCount big = (PairCount{1} << 24) + 1;
  // The expected value is built the same way: the ratio 2^24 / (2^24 + 1) rounded to float, then
  // its logarithm.
  EXPECT_EQ(curveRow(1000, big, big, 1000.0f).row.lnC,
            static_cast<float>(std::log(static_cast<double>(static_cast<float>(16777216.0 / 16777217.0)))));
}

TEST(CurveRow, InfiniteRMaximumGivesInfiniteLnR) {
  // Rat 0 makes r2 = bin / 0 infinite, and so is its logarithm.
  const CurveRow row = curveRow(5, 3, 3, 0.0f).row;
  EXPECT_TRUE(std::isinf(row.lnR));
  EXPECT_EQ(row.lnC, 0.0f);
}

TEST(CurveLog, PositiveArgumentsOnlyAreTaken) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float smallestSubnormal = std::numeric_limits<float>::denorm_min();
  struct Case {
    float argument;
    LogFault fault;
  };
  const Case cases[] = {
      {1.0f, LogFault::none},
      {smallestSubnormal, LogFault::none},
      {kInfinity, LogFault::none},
      {0.0f, LogFault::zeroArgument},
      {-0.0f, LogFault::zeroArgument},
      {-1.0f, LogFault::negativeArgument},
      {-smallestSubnormal, LogFault::negativeArgument},
      {-kInfinity, LogFault::negativeArgument},
      {kNaN, LogFault::negativeArgument},
      {-kNaN, LogFault::negativeArgument},
  };
  // Both signs of zero are zero faults; NaN of either sign counts as negative, while the smallest
  // subnormal and +Infinity still have a logarithm.
  for (const Case& c : cases) EXPECT_EQ(logFaultOf(c.argument), c.fault) << c.argument;
}

TEST(CurveRow, FaultOfTheFirstLogarithmThatCannotBeTaken) {
  struct Case {
    PairCount count;
    PairCount pairs;
    float rat;
    LogFault fault;
  };
  const Case cases[] = {
      // ln r is checked first: a negative Rat gives a negative r2.
      {1, 1, -1000.0f, LogFault::negativeArgument},
      // Then ln C: a normaliser beyond the counter's limits.
      {1, -1, 1000.0f, LogFault::negativeArgument},
      {1, 0, 1000.0f, LogFault::none},  // q = +Infinity has a logarithm
      {1, 1, std::numeric_limits<float>::infinity(), LogFault::zeroArgument},  // r2 = 1000 / Infinity
  };
  for (const Case& c : cases) EXPECT_EQ(curveRow(1000, c.count, c.pairs, c.rat).fault, c.fault) << c.pairs;
}

// bin 1 puts the pair below every sampled bin, so every visit has a count and would give a row.
TEST(ForEachCurveRow, StopsAtTheFirstFaultWithTheRowsBeforeItEmitted) {
  PairHistogram histogram;
  histogram.bins[1] = 1;
  const SampledCounts counts = accumulateAndSample(histogram);
  int rows = 0;
  // A negative normaliser: the very first row's ln C cannot be taken.
  EXPECT_EQ(forEachCurveRow(counts, -1, 1000.0f, [&](const CurveRow&) { ++rows; }), LogFault::negativeArgument);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(forEachCurveRow(counts, 1, 1000.0f, [&](const CurveRow&) { ++rows; }), LogFault::none);
  EXPECT_EQ(rows, kScheduleVisits);
}

// Visits below bin 250001 hold no pair and give no row; the first row is bin 252000, matching the
// row of RoundingsOfOneRow, and 163 visits remain from there to 999000.
TEST(ForEachCurveRow, WritesOnlyVisitsWithPairs) {
  PairHistogram histogram;
  histogram.bins[250001] = 1;  // the one pair of the series 0, 0.5, 1
  const SampledCounts counts = accumulateAndSample(histogram);
  std::vector<CurveRow> rows;
  forEachCurveRow(counts, 1, 1000000.0f, [&](const CurveRow& row) { rows.push_back(row); });
  ASSERT_EQ(rows.size(), 163u);
  EXPECT_EQ(rows.front().lnR, -0.6891631f);
  EXPECT_LT(rows.front().lnR, rows[1].lnR);
  EXPECT_EQ(rows.back().lnR, -5.0024374e-04f);
}

TEST(ForEachCurveRow, AllPairsAtDistanceZeroGiveEveryVisit) {
  PairHistogram histogram;
  histogram.bins[1] = 3;
  const SampledCounts counts = accumulateAndSample(histogram);
  int rows = 0;
  float firstLnR = 0.0f;
  forEachCurveRow(counts, 3, 62500.0f, [&](const CurveRow& row) {
    if (rows++ == 0) firstLnR = row.lnR;
    EXPECT_EQ(row.lnC, 0.0f);
  });
  EXPECT_EQ(rows, kScheduleVisits);
  // ln r is half ln r2: for bin 1 with Rat 62500, r2 = 1.6e-5 and ln r is about -5.52.
  EXPECT_EQ(firstLnR, static_cast<float>(std::log(static_cast<double>(static_cast<float>(1.0 / 62500.0))) / 2.0));
}

TEST(AccumulateAndSample, CountsPairsAtOrBelowEachSampledBin) {
  PairHistogram histogram;
  histogram.bins[1] = 2;
  histogram.bins[101] = 5;   // below 102, the next sampled bin
  histogram.bins[999001] = 7;  // beyond the last sampled bin
  histogram.bins[1000050] = 9;  // headroom takes no part
  // Sample i holds every pair at or below sampled bin i: the 5 in bin 101 first appear at bin 102.
  const SampledCounts counts = accumulateAndSample(histogram);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[99], 2);    // bin 100
  EXPECT_EQ(counts[100], 7);   // bin 102
  EXPECT_EQ(counts.back(), 7);  // bin 999000
  // The running total in bins[kBinsInUse] is 2 + 5 + 7 = 14; the 9 in headroom above it are not
  // added.
  EXPECT_EQ(histogram.bins[kBinsInUse], 14);
}

}  // namespace
}  // namespace corrsum
