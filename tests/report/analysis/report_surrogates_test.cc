// IAAFT surrogates: the data's values exactly, its spectrum closely, and
// surrogate k the same for the same seed and k, whatever the threads.
#include "report/analysis/surrogates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

// The summed squared difference of two periodograms relative to the
// data's total power, leaving out the mean (k = 0).
double spectralMismatch(const std::vector<double>& a, const std::vector<double>& b) {
  double diff = 0.0, total = 0.0;
  for (std::size_t k = 1; k < a.size(); ++k) {
    diff += std::fabs(std::sqrt(a[k]) - std::sqrt(b[k]));
    total += std::sqrt(a[k]);
  }
  return diff / total;
}

TEST(ReportSurrogates, KeepTheValuesExactlyAndTheSpectrumClosely) {
  struct Case {
    const char* name;
    std::vector<float> series;
  };
  const Case cases[] = {
      {"Henon", testing::henonX(2048)},
      {"AR(1), odd length", testing::autoregressive(1999)},
      {"Lorenz", testing::lorenzX(1500)},
  };
  for (const Case& c : cases) {
    const IaaftGenerator iaaft(c.series);
    int iterations = 0;
    const std::vector<float> s = iaaft.surrogate(7, 0, &iterations);
    EXPECT_GT(iterations, 1) << c.name;
    EXPECT_LT(iterations, kIaaftMaxIterations) << c.name;
    std::mt19937_64 generator(7);
    std::vector<float> sortedData = c.series, sortedSurrogate = s;
    std::sort(sortedData.begin(), sortedData.end());
    std::sort(sortedSurrogate.begin(), sortedSurrogate.end());
    EXPECT_EQ(sortedSurrogate, sortedData) << c.name;
    EXPECT_NE(s, c.series) << c.name;
    // A random shuffle keeps the values but loses the spectrum: the
    // surrogate must match it far better than that.
    std::vector<float> shuffled = c.series;
    std::shuffle(shuffled.begin(), shuffled.end(), generator);
    const std::vector<double> data = periodogram(c.series);
    const double surrogateMismatch = spectralMismatch(data, periodogram(s));
    EXPECT_LT(surrogateMismatch, 0.1) << c.name;
    EXPECT_LT(surrogateMismatch, 0.25 * spectralMismatch(data, periodogram(shuffled))) << c.name;
  }
}

// A series with gaps is surrogated piece by piece: the gaps stay where
// they are, each piece keeps exactly its own values (none crosses a gap),
// a long piece keeps its own spectrum as a whole series would, a piece
// under kIaaftShortestPiece is only shuffled; and a surrogate is still the
// same whatever the threads.
TEST(ReportSurrogates, SeriesWithGapsAreSurrogatedPieceByPiece) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // AR(1) pieces of 900 and 700 values about different means, a piece of
  // 10 and one of 300 between them, and a gap at either end.
  const std::vector<float> a = testing::autoregressive(900), b = testing::autoregressive(700, 0.9);
  const std::vector<float> c = testing::henonX(300);
  std::vector<float> series{nan};
  series.insert(series.end(), a.begin(), a.end());
  series.insert(series.end(), 3, nan);
  for (int i = 0; i < 10; ++i) series.push_back(100.0f + static_cast<float>(i));
  series.push_back(nan);
  for (float v : b) series.push_back(v + 50.0f);
  series.push_back(nan);
  series.insert(series.end(), c.begin(), c.end());
  series.push_back(nan);
  struct Piece {
    std::size_t begin, size;
  };
  const Piece pieces[] = {{1, 900}, {904, 10}, {915, 700}, {1616, 300}};
  const IaaftGenerator iaaft(series);
  int iterations = 0;
  const std::vector<float> s = iaaft.surrogate(3, 5, &iterations);
  ASSERT_EQ(s.size(), series.size());
  EXPECT_GT(iterations, 1);
  for (std::size_t i = 0; i < series.size(); ++i) EXPECT_EQ(std::isnan(s[i]), std::isnan(series[i])) << i;
  for (const Piece& p : pieces) {
    const auto from = static_cast<std::ptrdiff_t>(p.begin), to = static_cast<std::ptrdiff_t>(p.begin + p.size);
    std::vector<float> data(series.begin() + from, series.begin() + to), drawn(s.begin() + from, s.begin() + to);
    EXPECT_NE(drawn, data) << "piece at " << p.begin;
    if (p.size >= kIaaftShortestPiece) {
      const std::vector<double> spectrum = periodogram(data);
      EXPECT_LT(spectralMismatch(spectrum, periodogram(drawn)), 0.1) << "piece at " << p.begin;
    }
    std::sort(data.begin(), data.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, data) << "piece at " << p.begin;
  }
  const std::uint64_t indices[] = {4, 5};
  for (int threads : {1, 2}) {
    const std::vector<std::vector<float>> both = iaaft.surrogates(3, indices, threads);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(std::memcmp(both[1].data(), s.data(), s.size() * sizeof(float)), 0) << threads;
  }
}

TEST(ReportSurrogates, EachSurrogateDependsOnTheSeedAndItsIndexAlone) {
  const std::vector<float> series = testing::autoregressive(1000);
  const IaaftGenerator iaaft(series);
  const std::vector<std::uint64_t> batch{0, 1, 2, 3, 4};
  const std::vector<std::vector<float>> one = iaaft.surrogates(42, batch, 1);
  ASSERT_EQ(one.size(), batch.size());
  for (int threads : {2, 3, 0}) EXPECT_EQ(iaaft.surrogates(42, batch, threads), one) << threads << " threads";
  // Drawn alone, by another generator of the same series, or in another
  // batch: the same surrogate 3.
  EXPECT_EQ(iaaft.surrogate(42, 3), one[3]);
  EXPECT_EQ(IaaftGenerator(series).surrogate(42, 3), one[3]);
  const std::vector<std::uint64_t> reordered{3, 1};
  const std::vector<std::vector<float>> other = iaaft.surrogates(42, reordered, 2);
  EXPECT_EQ(other[0], one[3]);
  EXPECT_EQ(other[1], one[1]);
  // Its generator is the mt19937_64 seeded by surrogateSeed.
  std::mt19937_64 generator(surrogateSeed(42, 3));
  EXPECT_EQ(iaaft.draw(generator), one[3]);
  // Other indices and other seeds give other surrogates.
  for (std::size_t k = 1; k < one.size(); ++k) EXPECT_NE(one[k], one[0]) << k;
  EXPECT_NE(iaaft.surrogate(43, 0), one[0]);
}

TEST(ReportSurrogates, SurrogateSeedsAreSplitMix64Outputs) {
  // SplitMix64 started at 1 (its reference outputs) and at 0.
  EXPECT_EQ(surrogateSeed(1, 0), 0x910A2DEC89025CC1ULL);
  EXPECT_EQ(surrogateSeed(1, 1), 0xBEEB8DA1658EEC67ULL);
  EXPECT_EQ(surrogateSeed(1, 2), 0xF893A2EEFB32555EULL);
  EXPECT_EQ(surrogateSeed(0, 0), 0xE220A8397B1DCDAFULL);
  // Wraps at 2^64 like the generator.
  EXPECT_EQ(surrogateSeed(~std::uint64_t{0}, 1), surrogateSeed(0x9E3779B97F4A7C14ULL, 0));
}

TEST(ReportSurrogates, ACancelledDrawLeavesTheRestEmpty) {
  const IaaftGenerator iaaft(testing::autoregressive(500));
  const std::atomic<bool> cancel{true};
  const std::vector<std::uint64_t> batch{0, 1, 2};
  const std::vector<std::vector<float>> drawn = iaaft.surrogates(1, batch, 2, &cancel);
  ASSERT_EQ(drawn.size(), 3u);
  for (const std::vector<float>& s : drawn) EXPECT_TRUE(s.empty());
}

TEST(ReportSurrogates, RankOrderIsTheSortByValueThenPosition) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  std::mt19937_64 random(3);
  std::vector<double> many(20000);
  // Few distinct values (many ties), both signs, and wide exponents.
  for (double& v : many) v = std::ldexp(static_cast<double>(random() % 64) - 32.0, static_cast<int>(random() % 9) - 4);
  std::vector<double> spread(5000);
  // Any bits but NaN's and infinity's: every exponent, both signs.
  for (double& v : spread) {
    std::uint64_t bits = random();
    if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= std::uint64_t{1} << 52;
    v = std::bit_cast<double>(bits);
  }
  const std::vector<std::vector<double>> cases{
      {},
      {2.0},
      {0.5, -1.0, 0.5, 0.0},
      {0.0, -0.0, 0.0, -0.0, -tiny, tiny},
      {inf, -inf, 1e300, -1e300, 3.0, 3.0, -3.0},
      many,
      spread,
  };
  std::vector<std::size_t> order;
  std::vector<RankEntry> work;
  for (const std::vector<double>& values : cases) {
    std::vector<std::size_t> expected(values.size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    std::sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return values[a] < values[b] || (values[a] == values[b] && a < b);
    });
    rankOrder(values, order, work);
    EXPECT_EQ(order, expected) << values.size() << " values";
  }
}

TEST(ReportSurrogates, UniformDrawsStayInRangeAndCoverIt) {
  std::mt19937_64 generator(1);
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 7000; ++i) ++seen[uniformBelow(generator, 7)];
  for (int count : seen) EXPECT_NEAR(count, 1000, 150);
  EXPECT_EQ(uniformBelow(generator, 1), 0u);
}

TEST(ReportSurrogates, TinySeriesAreOnlyShuffled) {
  const std::vector<float> one{3.0f};
  const IaaftGenerator iaaft(one);
  int iterations = -1;
  EXPECT_EQ(iaaft.surrogate(1, 0, &iterations), one);
  EXPECT_EQ(iterations, 0);
}

}  // namespace
}  // namespace corrsum::report
