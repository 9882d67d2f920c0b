// The reference pair counter: which vectors pair, and how many pairs.
#include "engine/pair_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace corrsum {
namespace {

Series seriesOf(std::initializer_list<float> values) {
  Series series;
  for (float v : values) series.values[static_cast<std::size_t>(++series.count)] = v;
  return series;
}

std::int64_t totalCounted(const PairHistogram& histogram) {
  return std::accumulate(histogram.bins.begin() + 1, histogram.bins.end(), std::int64_t{0});
}

TEST(LastPairedVector, IndexArithmeticIsSixtyFourBit) {
  EXPECT_EQ(lastPairedVector(10, 2, 1), 8);
  EXPECT_EQ(lastPairedVector(10, 2, 3), 6);
  EXPECT_EQ(lastPairedVector(10, 1, 1), 9);
  EXPECT_EQ(lastPairedVector(2, 1, 1), 1);
  EXPECT_EQ(lastPairedVector(1, 1, 1), 0);
  EXPECT_EQ(lastPairedVector(0, 1, 1), 0);
  EXPECT_EQ(lastPairedVector(-5, 1, 1), 0);
  // (m - 1) T overflows 32 bits here; it must simply leave no vectors.
  EXPECT_EQ(lastPairedVector(150000, 3, 2147483647), 0);
  EXPECT_EQ(lastPairedVector(150000, 2147483647, 2147483647), 0);
}

TEST(PairsOf, IsLTimesLMinusOneOverTwo) {
  EXPECT_EQ(pairsOf(0), 0);
  EXPECT_EQ(pairsOf(1), 0);
  EXPECT_EQ(pairsOf(8), 28);
  EXPECT_EQ(pairsOf(6), 15);
  // Beyond the 32-bit range: 149999 vectors.
  EXPECT_EQ(pairsOf(149999), std::int64_t{149999} * 149998 / 2);
}

TEST(ReferenceCounter, CountsEveryPairOnceAndReadsNothingBeyondTheLastVector) {
  struct Case {
    std::int32_t m, t;
    PairCount pairs;
  } cases[] = {{2, 1, 28}, {2, 3, 15}, {1, 1, 36}, {3, 4, 0}, {4, 3, 0}, {5, 2, 0}};
  for (const Case& c : cases) {
    // x(10) is a NaN: a pair that read it would land in the clamped last bin.
    Series series = seriesOf({0, 1, 2, 3, 4, 5, 6, 7, 8, std::numeric_limits<float>::quiet_NaN()});
    const DistanceScale scale = prepareScale({0.0f, 9.0f}, c.m, 0);
    PairHistogram histogram;
    EXPECT_EQ(countPairsReference(series, c.m, c.t, scale, histogram), c.pairs) << c.m << " " << c.t;
    EXPECT_EQ(totalCounted(histogram), c.pairs);
    EXPECT_EQ(histogram.bins[kHistogramBins], 0);
  }
}

// The window's pair count against the sum it stands for, over lags
// W + 1 .. L - 1, for windows from none to beyond the last vector; and the
// closed form stays within 64 bits near the longest series.
TEST(PairsOf, TheilerWindowLeavesOutEveryLagUpToIt) {
  for (std::int64_t last : {0, 1, 2, 3, 8, 101}) {
    for (std::int64_t w : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{5}, last - 2, last - 1,
                           last, last + 7}) {
      if (w < 0) continue;
      std::int64_t direct = 0;
      for (std::int64_t h = w + 1; h <= last - 1; ++h) direct += last - h;
      EXPECT_EQ(pairsOf(last, w), direct) << "L=" << last << " W=" << w;
    }
  }
  EXPECT_EQ(pairsOf(6, 2), 6);
  const std::int64_t longest = 2147483645;
  EXPECT_EQ(pairsOf(longest, 0), pairsOf(longest));
  EXPECT_EQ(pairsOf(longest, 1), (longest - 1) / 2 * (longest - 2));
}

// A curve's pairs from the series length, NDIM, delay and window, for
// lengths the 32-bit vector index cannot hold too: the one count that the
// report, its progress and its figure share.
TEST(PairsOfCurve, AgreesWithLastPairedVectorAndGoesBeyondThirtyTwoBits) {
  struct Case {
    std::int64_t n;
    std::int32_t m, t;
    std::int64_t w, pairs;
  };
  for (const Case& c : {Case{10, 2, 3, 0, 15}, Case{10, 2, 3, 2, 6}, Case{10, 4, 3, 0, 0}, Case{1, 1, 1, 0, 0},
                        Case{5000, 6, 1, 0, pairsOf(lastPairedVector(5000, 6, 1))},
                        Case{5000, 6, 2, 9, pairsOf(lastPairedVector(5000, 6, 2), 9)},
                        Case{(std::int64_t{1} << 31) + 10, 1, 1, 0, pairsOf((std::int64_t{1} << 31) + 9)}}) {
    EXPECT_EQ(pairsOfCurve(c.n, c.m, c.t, c.w), c.pairs) << "n=" << c.n << " m=" << c.m << " T=" << c.t << " W=" << c.w;
  }
}

// The reference leaves out exactly the pairs of lags up to W: with values
// x(i) = i the squared distance of a pair of lag h in dimension 1 is h^2,
// so each lag has a bin of its own and the histogram shows which lags
// were counted.
TEST(ReferenceCounter, TheilerWindowLeavesOutTheCloseLags) {
  Series series = seriesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  const DistanceScale scale{81.0f, 1.0f};  // bin of h^2 is h^2 + 1
  for (std::int64_t w : {0, 1, 3, 7, 8, 9, 20}) {
    PairHistogram histogram;
    EXPECT_EQ(countPairsReference(series, 1, 1, scale, histogram, w), pairsOf(9, w)) << "W=" << w;
    for (std::int64_t h = 1; h <= 8; ++h)
      EXPECT_EQ(histogram.bins[static_cast<std::size_t>(h * h + 1)], h > w ? 9 - h : 0) << "W=" << w << " h=" << h;
    EXPECT_EQ(totalCounted(histogram), pairsOf(9, w));
  }
}

TEST(ReferenceCounter, SquaredDistancesLandInTheirBins) {
  // Vectors (0,1), (1,3), (3,6): squared distances 1+4=5, 9+25=34, 4+9=13,
  // but only vectors 1 and 2 pair (vector 3 is the last complete one).
  Series series = seriesOf({0, 1, 3, 6});
  const DistanceScale scale{36.0f, 1.0f};
  PairHistogram histogram;
  EXPECT_EQ(countPairsReference(series, 2, 1, scale, histogram), 1);
  EXPECT_EQ(histogram.bins[6], 1);
  EXPECT_EQ(totalCounted(histogram), 1);
}

TEST(ReferenceCounter, EqualValuesAllLandInBinOne) {
  Series series = seriesOf({1, 1, 1, 5});
  const DistanceScale scale = prepareScale({1.0f, 5.0f}, 1, 0);
  PairHistogram histogram;
  EXPECT_EQ(countPairsReference(series, 1, 1, scale, histogram), 3);
  EXPECT_EQ(histogram.bins[1], 3);
}

}  // namespace
}  // namespace corrsum
