// The fast counter against the reference counter: the same curve counts
// and pair counts, for every kernel this machine can run (the scalar one
// included) and thread count, on series
// built to hit its tile edges, job boundaries and rounding corners.
#include "engine/fast_pair_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/pair_counter.h"
#include "tests/program_run.h"

namespace corrsum {
namespace {

enum class Kind {
  uniform,       // values spread over [-1, 1]
  binEdgeTies,   // small integers: many squared distances fall exactly on bin edges
  repeated,      // three values only: long runs of equal distances and cells
  hugeRange,     // squared distances beyond float range: R-Maximum infinite, Rat 0
  tinyRange,     // values near 1e-15: Rat near 1e36
  withInfinity,  // an infinite value: sums of inf - inf, NaN bins, the clamp
  nearTop,       // largest spread at both ends: distances near R-Maximum and the headroom
};

std::string nameOfKind(Kind kind) {
  switch (kind) {
    case Kind::uniform: return "uniform";
    case Kind::binEdgeTies: return "binEdgeTies";
    case Kind::repeated: return "repeated";
    case Kind::hugeRange: return "hugeRange";
    case Kind::tinyRange: return "tinyRange";
    case Kind::withInfinity: return "withInfinity";
    case Kind::nearTop: return "nearTop";
  }
  return "?";
}

Series makeSeries(Kind kind, std::int32_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> small(0, 10);
  Series series;
  for (std::int32_t i = 1; i <= n; ++i) {
    float v = 0.0f;
    switch (kind) {
      case Kind::uniform: v = unit(random); break;
      case Kind::binEdgeTies: v = static_cast<float>(small(random)); break;
      case Kind::repeated: v = static_cast<float>(small(random) % 3) * 0.25f; break;
      case Kind::hugeRange: v = unit(random) * 3.0e19f; break;
      case Kind::tinyRange: v = 1.0e-15f * unit(random); break;
      case Kind::withInfinity: v = i % 7 == 3 ? std::numeric_limits<float>::infinity() : unit(random); break;
      case Kind::nearTop: v = (i % 2 == 0 ? 1.0f : -1.0f) * (1.0f - 1.0e-7f * static_cast<float>(small(random))); break;
    }
    series.values[static_cast<std::size_t>(i)] = v;
  }
  series.count = n;
  return series;
}

SeriesExtremes extremesOf(const Series& series) {
  SeriesExtremes e;
  if (series.count == 0) return e;
  e.minimum = e.maximum = series.at(1);
  for (std::int32_t i = 2; i <= series.count; ++i) {
    e.minimum = std::min(e.minimum, series.at(i));
    e.maximum = std::max(e.maximum, series.at(i));
  }
  return e;
}

struct Expected {
  SampledCounts counts{};
  PairCount pairs = 0;
};

// The reference's counts for every dimension 1 .. mMax, computed once.
std::vector<Expected> referenceCounts(const Series& series, std::int32_t t, std::int32_t mMax, std::int32_t rangeFlag,
                                      PairHistogram& histogram) {
  std::vector<Expected> expected(static_cast<std::size_t>(mMax) + 1);
  for (std::int32_t m = 1; m <= mMax; ++m) {
    const DistanceScale scale = prepareScale(extremesOf(series), m, rangeFlag);
    if (pairsOf(lastPairedVector(series.count, m, t)) > 0 && !scale.formsBins()) continue;
    histogram.clear();
    Expected& e = expected[static_cast<std::size_t>(m)];
    e.pairs = countPairsReference(series, m, t, scale, histogram);
    e.counts = accumulateAndSample(histogram);
  }
  return expected;
}

std::vector<InstructionSet> supportedSets() {
  std::vector<InstructionSet> sets;
  for (InstructionSet set : kInstructionSetsByPreference)
    if (isSupported(set)) sets.push_back(set);
  return sets;
}

void expectSameCounts(const CountingJob& job, const Expected& expected, const std::string& where) {
  ASSERT_EQ(job.pairs, expected.pairs) << where;
  for (int i = 0; i < kDistinctSampledBins; ++i)
    ASSERT_EQ(job.counts[static_cast<std::size_t>(i)], expected.counts[static_cast<std::size_t>(i)])
        << where << ", sampled bin " << sampledBins()[static_cast<std::size_t>(i)];
}

// Every dimension 1 .. 12 in one pass, and each T from 1 to 7, on lengths
// around the tile widths (8, 16 and 128 partners) and the dimension cut-offs.
TEST(FastPairCounterSlow, OnePassOverTwelveDimensionsEqualsTheReference) {
  // Thousands of reference counts: far too long under ThreadSanitizer or an
  // emulator, where the pass's threads and the other architecture's kernels
  // are still checked by the shorter comparisons.
  if (testing::kUnderThreadSanitizer || testing::kUnderEmulator)
    GTEST_SKIP() << "the sweep over every dimension, delay and length is left to the native, uninstrumented builds";
  const std::vector<InstructionSet> sets = supportedSets();
  PairHistogram histogram;
  const std::int32_t lengths[] = {1, 2, 3, 13, 33, 65, 66, 67, 99, 129, 130, 131, 258};
  const Kind kinds[] = {Kind::uniform, Kind::binEdgeTies, Kind::repeated, Kind::hugeRange,
                        Kind::tinyRange, Kind::withInfinity, Kind::nearTop};
  unsigned seed = 1;
  for (Kind kind : kinds)
    for (std::int32_t n : lengths)
      for (std::int32_t t = 1; t <= 7; ++t) {
        const Series series = makeSeries(kind, n, ++seed);
        const std::int32_t rangeFlag = static_cast<std::int32_t>(seed % 2);
        const std::vector<Expected> expected = referenceCounts(series, t, 12, rangeFlag, histogram);
        for (InstructionSet set : sets) {
          const int threads = 1 + static_cast<int>(seed % 3);
          FastPairCounter counter(threads, set);
          std::vector<CountingJob> jobs;
          for (std::int32_t m = 1; m <= 12; ++m) jobs.push_back({m, prepareScale(extremesOf(series), m, rangeFlag)});
          counter.count(series, t, jobs);
          for (const CountingJob& job : jobs) {
            if (job.pairs > 0 && !job.scale.formsBins()) continue;
            expectSameCounts(job, expected[static_cast<std::size_t>(job.m)],
                             nameOfKind(kind) + " n=" + std::to_string(n) + " T=" + std::to_string(t) +
                                 " m=" + std::to_string(job.m) + " " + std::string(nameOf(set)) +
                                 " threads=" + std::to_string(threads));
          }
        }
      }
}

// Longer series, one job at a time and in a mixed pass, with thread counts
// that do and do not divide the chunks: the split must not matter.
TEST(FastPairCounterSlow, ThreadSplitsGiveTheReferenceCounts) {
  PairHistogram histogram;
  struct Case {
    Kind kind;
    std::int32_t n;
    std::int32_t t;
  };
  const Case cases[] = {{Kind::uniform, 1500, 1}, {Kind::binEdgeTies, 1201, 3}, {Kind::repeated, 777, 2}};
  for (const Case& c : cases) {
    const Series series = makeSeries(c.kind, c.n, static_cast<unsigned>(c.n));
    const std::vector<Expected> expected = referenceCounts(series, c.t, 5, 0, histogram);
    for (InstructionSet set : supportedSets())
      for (int threads : {1, 2, 3, 5}) {
        FastPairCounter counter(threads, set);
        const std::string where = nameOfKind(c.kind) + " n=" + std::to_string(c.n) + " " +
                                  std::string(nameOf(set)) + " threads=" + std::to_string(threads);
        std::vector<CountingJob> mixed;
        for (std::int32_t m : {5, 2, 1, 2}) mixed.push_back({m, prepareScale(extremesOf(series), m, 0)});
        counter.count(series, c.t, mixed);
        for (const CountingJob& job : mixed)
          expectSameCounts(job, expected[static_cast<std::size_t>(job.m)], where + " m=" + std::to_string(job.m));
        // The same counter again, one job: its tables are reused cleanly.
        std::vector<CountingJob> single{{3, prepareScale(extremesOf(series), 3, 0)}};
        counter.count(series, c.t, single);
        expectSameCounts(single[0], expected[3], where + " single m=3");
      }
  }
}

TEST(FastPairCounter, JobsWithoutPairsOrWithoutBinsGetZeroCounts) {
  const Series series = makeSeries(Kind::uniform, 10, 7);
  std::vector<CountingJob> jobs{
      {9, prepareScale(extremesOf(series), 9, 0)},   // one vector: no pair
      {20, prepareScale(extremesOf(series), 20, 0)},  // no vector at all
      {2, DistanceScale{0.0f, std::numeric_limits<float>::infinity()}},
  };
  FastPairCounter counter(2);
  counter.count(series, 1, jobs);
  EXPECT_EQ(jobs[0].pairs, 0);
  EXPECT_EQ(jobs[1].pairs, 0);
  EXPECT_EQ(jobs[2].pairs, 28);
  for (const CountingJob& job : jobs)
    for (std::int64_t count : job.counts) ASSERT_EQ(count, 0) << "m=" << job.m;
}

// The engine takes series longer than the console program loads: with T
// near the length, the pairs are few but reach values beyond
// kSeriesCapacity, and a shorter series than the default is read no
// further than its own values.
TEST(FastPairCounter, SeriesOfAnyLengthGiveTheReferenceCounts) {
  PairHistogram histogram;
  struct Case {
    std::int32_t capacity;
    std::int32_t n;
    std::int32_t t;
  };
  const Case cases[] = {{kSeriesCapacity + 5000, kSeriesCapacity + 3001, kSeriesCapacity}, {100, 100, 3}, {10, 10, 1}};
  for (const Case& c : cases) {
    Series series(c.capacity);
    std::mt19937 random(static_cast<unsigned>(c.n));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (std::int32_t i = 1; i <= c.n; ++i) series.values[static_cast<std::size_t>(i)] = unit(random);
    series.count = c.n;
    ASSERT_EQ(series.capacity(), c.capacity);
    // Dimension 2 only: in dimension 1 every value pairs with every other.
    const DistanceScale scale = prepareScale(extremesOf(series), 2, 0);
    histogram.clear();
    Expected expected;
    expected.pairs = countPairsReference(series, 2, c.t, scale, histogram);
    expected.counts = accumulateAndSample(histogram);
    for (InstructionSet set : supportedSets()) {
      FastPairCounter counter(2, set);
      std::vector<CountingJob> jobs{{2, scale}};
      counter.count(series, c.t, jobs);
      expectSameCounts(jobs[0], expected, "n=" + std::to_string(c.n) + " " + std::string(nameOf(set)));
    }
  }
}

// The progress a poller sees: `done` never falls and never passes
// `total`, and both end at the pairs of every distinct (m, Rat) of the
// pass, a job repeated counting once.
TEST(FastPairCounter, ProgressEndsAtThePairsOfEveryDistinctJob) {
  const Series small = makeSeries(Kind::uniform, 10, 3);
  {
    PassProgress progress;
    std::vector<CountingJob> jobs{{1, prepareScale(extremesOf(small), 1, 0)},
                                  {3, prepareScale(extremesOf(small), 3, 0)},
                                  {3, prepareScale(extremesOf(small), 3, 0)}};
    FastPairCounter(1).count(small, 2, jobs, &progress);
    EXPECT_EQ(progress.total.load(), 36u + 10u);
    EXPECT_EQ(progress.done.load(), 36u + 10u);
  }
  const Series series = makeSeries(Kind::uniform, 6000, 5);
  std::vector<CountingJob> jobs;
  for (std::int32_t m = 1; m <= 4; ++m) jobs.push_back({m, prepareScale(extremesOf(series), m, 0)});
  std::uint64_t expectedTotal = 0;
  for (std::int32_t m = 1; m <= 4; ++m) expectedTotal += static_cast<std::uint64_t>(pairsOf(lastPairedVector(6000, m, 1)));
  PassProgress progress;
  std::atomic<bool> finished{false};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::thread poller([&] {
    while (!finished.load()) {
      const std::pair<std::uint64_t, std::uint64_t> now{progress.done.load(), progress.total.load()};
      if (seen.empty() || seen.back() != now) seen.push_back(now);
    }
  });
  FastPairCounter counter(3);
  counter.count(series, 1, jobs, &progress);
  finished = true;
  poller.join();
  EXPECT_EQ(progress.total.load(), expectedTotal);
  EXPECT_EQ(progress.done.load(), expectedTotal);
  std::uint64_t previous = 0;
  for (const auto& [done, total] : seen) {
    ASSERT_GE(done, previous);
    ASSERT_LE(done, total == 0 ? 0 : expectedTotal);
    previous = done;
  }
}

// The Theiler window against the reference's direct count, for windows
// from none to beyond the last vector, in one pass over several
// dimensions and delays; W = L - 2 leaves one pair, W = L - 1 none.
TEST(FastPairCounter, TheilerWindowGivesTheReferenceCounts) {
  PairHistogram histogram;
  struct Case {
    Kind kind;
    std::int32_t n, t;
  };
  const Case cases[] = {{Kind::uniform, 300, 1}, {Kind::binEdgeTies, 257, 3}, {Kind::withInfinity, 140, 2}};
  for (const Case& c : cases) {
    const Series series = makeSeries(c.kind, c.n, static_cast<unsigned>(c.n));
    const std::int64_t widest = lastPairedVector(c.n, 1, c.t);
    for (std::int64_t w : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, std::int64_t{130}, widest - 2,
                           widest - 1, widest + 50}) {
      for (InstructionSet set : supportedSets()) {
        FastPairCounter counter(2, set);
        std::vector<CountingJob> jobs;
        for (std::int32_t m : {1, 2, 4, 6}) jobs.push_back({m, prepareScale(extremesOf(series), m, 0)});
        ASSERT_TRUE(counter.count(series, c.t, jobs, nullptr, w));
        for (const CountingJob& job : jobs) {
          histogram.clear();
          Expected expected;
          expected.pairs = countPairsReference(series, job.m, c.t, job.scale, histogram, w);
          expected.counts = accumulateAndSample(histogram);
          expectSameCounts(job, expected,
                           nameOfKind(c.kind) + " W=" + std::to_string(w) + " m=" + std::to_string(job.m) + " " +
                               std::string(nameOf(set)));
        }
      }
    }
  }
}

TEST(LagsOfShare, SharesAreBalancedByPairsAndCoverEveryLagOnce) {
  // The worked example: L = 6 in two shares.
  EXPECT_EQ(lagsOfShare(6, 0, {0, 2}).first, 1);
  EXPECT_EQ(lagsOfShare(6, 0, {0, 2}).end, 3);
  EXPECT_EQ(lagsOfShare(6, 0, {1, 2}).first, 3);
  EXPECT_EQ(lagsOfShare(6, 0, {1, 2}).end, 6);
  for (std::int64_t last : {2, 3, 10, 1000, 150000}) {
    for (std::int64_t w : {std::int64_t{0}, std::int64_t{3}, last - 2}) {
      for (int parts = 1; parts <= 7; ++parts) {
        std::int64_t next = w + 1;
        const PairCount total = pairsOf(last, w);
        for (int k = 0; k < parts; ++k) {
          const LagRange lags = lagsOfShare(last, w, {k, parts});
          if (lags.first == lags.end) continue;
          ASSERT_EQ(lags.first, next) << "L=" << last << " W=" << w << " share " << k << " of " << parts;
          next = lags.end;
          // Each share holds its fair part of the pairs, to within one lag.
          const PairCount pairs = pairsOf(last, lags.first - 1) - pairsOf(last, lags.end - 1);
          EXPECT_LE(std::abs(static_cast<double>(pairs) - static_cast<double>(total) / parts),
                    static_cast<double>(last - lags.first))
              << "L=" << last << " W=" << w << " share " << k << " of " << parts;
        }
        EXPECT_EQ(next, w + 1 < last ? last : w + 1) << "L=" << last << " W=" << w << " parts " << parts;
      }
    }
  }
  EXPECT_EQ(lagsOfShare(10, 0, {2, 2}).first, lagsOfShare(10, 0, {2, 2}).end);
  EXPECT_EQ(lagsOfShare(10, 0, {-1, 2}).first, lagsOfShare(10, 0, {-1, 2}).end);
}

// The shares' cell counts summed element by element are the whole pass's,
// and the counts built from them are count's, for K = 1 .. 5 shares, with
// and without a window and with a job whose scale forms no bins.
TEST(FastPairCounter, SharesOfAPassSumToTheWholePass) {
  const Series series = makeSeries(Kind::uniform, 700, 11);
  std::vector<CountingJob> jobs;
  for (std::int32_t m : {3, 1, 5, 3}) jobs.push_back({m, prepareScale(extremesOf(series), m, 0)});
  jobs.push_back({2, DistanceScale{0.0f, std::numeric_limits<float>::infinity()}});
  for (std::int64_t w : {0, 25}) {
    FastPairCounter counter(2);
    std::vector<CountingJob> whole = jobs;
    ASSERT_TRUE(counter.count(series, 2, whole, nullptr, w));
    std::vector<std::int64_t> wholeCells(cellCountsSize(jobs.size()));
    ASSERT_TRUE(counter.countCells(series, 2, jobs, w, {}, wholeCells));
    for (int parts = 1; parts <= 5; ++parts) {
      std::vector<std::int64_t> sum(cellCountsSize(jobs.size()), 0);
      std::vector<std::int64_t> cells(sum.size());
      for (int k = 0; k < parts; ++k) {
        PassProgress progress;
        ASSERT_TRUE(counter.countCells(series, 2, jobs, w, {k, parts}, cells, &progress));
        EXPECT_EQ(progress.done.load(), progress.total.load());
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += cells[i];
      }
      ASSERT_EQ(sum, wholeCells) << "W=" << w << " parts " << parts;
      std::vector<CountingJob> fromCells = jobs;
      countsFromCells(sum, series.count, 2, w, fromCells);
      for (std::size_t j = 0; j < jobs.size(); ++j) {
        EXPECT_EQ(fromCells[j].pairs, whole[j].pairs);
        EXPECT_EQ(fromCells[j].counts, whole[j].counts) << "W=" << w << " parts " << parts << " job " << j;
      }
    }
  }
  FastPairCounter counter(1);
  std::vector<std::int64_t> cells(cellCountsSize(jobs.size()), 7);
  EXPECT_FALSE(counter.countCells(series, 2, jobs, 0, {3, 3}, cells));
  EXPECT_EQ(cells, std::vector<std::int64_t>(cells.size(), 0));
  std::vector<std::int64_t> tooFew(cellCountsSize(jobs.size()) - 1);
  EXPECT_FALSE(counter.countCells(series, 2, jobs, 0, {}, tooFew));
}

// A count cancelled from another thread while it runs stops long before
// it would have finished, says so, and leaves zero counts; one cancelled
// before it starts counts nothing; and the same counter counts fully again
// once the flag is cleared.
TEST(FastPairCounter, CancelledCountStopsPromptlyAndSaysSo) {
  const Series series = makeSeries(Kind::uniform, 60000, 13);
  std::vector<CountingJob> jobs;
  for (std::int32_t m = 1; m <= 10; ++m) jobs.push_back({m, prepareScale(extremesOf(series), m, 0)});
  for (int threads : {1, 2}) {
    FastPairCounter counter(threads);
    PassProgress progress;
    std::thread canceller([&] {
      while (progress.done.load() == 0) std::this_thread::yield();
      progress.cancel = true;
    });
    const bool complete = counter.count(series, 1, jobs, &progress);
    canceller.join();
    EXPECT_FALSE(complete) << threads << " threads";
    // Stopped early: far from every pair counted.
    EXPECT_LT(progress.done.load(), progress.total.load() / 2) << threads << " threads";
    for (const CountingJob& job : jobs)
      for (std::int64_t count : job.counts) ASSERT_EQ(count, 0);

    std::vector<CountingJob> small{{2, prepareScale(extremesOf(series), 2, 0)}};
    const Series shortSeries = makeSeries(Kind::uniform, 200, 3);
    EXPECT_FALSE(counter.count(shortSeries, 1, small, &progress));
    EXPECT_EQ(progress.done.load(), 0u);
    progress.cancel = false;
    EXPECT_TRUE(counter.count(shortSeries, 1, small, &progress));
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_GT(small[0].counts.back(), 0);
  }
}

TEST(FastPairCounter, UsesEveryAvailableCoreAndTheChosenKernel) {
  const FastPairCounter counter;
  EXPECT_EQ(counter.threads(), availableCores());
  // The measured choice unless the suite runs with a kernel forced through
  // the environment (CORRSUM_KERNEL=scalar ctest ...), which is honoured.
  EXPECT_EQ(counter.instructionSet(), kernelChoiceForSetting(std::getenv(kKernelVariable)).set);
  EXPECT_TRUE(isSupported(InstructionSet::scalar));
#if defined(__x86_64__)
  EXPECT_TRUE(isSupported(InstructionSet::sse2));
  EXPECT_FALSE(isSupported(InstructionSet::neon));
#elif defined(__aarch64__)
  EXPECT_EQ(bestInstructionSet(), InstructionSet::neon);
  EXPECT_FALSE(isSupported(InstructionSet::sse2));
#endif
}

}  // namespace
}  // namespace corrsum

namespace corrsum {
namespace {

// CORRSUM_KERNEL chooses the kernel of a counter built without one: a
// supported name is honoured, anything else falls back to the kernel
// measured fastest, and an explicit constructor argument wins.
TEST(FastPairCounter, KernelVariableIsHonouredAndFallsBackSafely) {
  const char* saved = std::getenv(kKernelVariable);
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  const InstructionSet best = kernelChoiceForSetting(nullptr).set;
  struct Case {
    const char* setting;
    InstructionSet expected;
  };
  std::vector<Case> cases = {{"scalar", InstructionSet::scalar}, {"avx9", best},     {"", best},
                             {"SCALAR", best},                   {"scalar ", best}};
  const Case named[] = {{"avx512", InstructionSet::avx512}, {"avx2", InstructionSet::avx2},
                        {"sse2", InstructionSet::sse2},     {"neon", InstructionSet::neon},
                        {"scalar", InstructionSet::scalar}};
  for (const Case& c : named) {
    ASSERT_EQ(instructionSetNamed(c.setting), c.expected);
    cases.push_back({c.setting, isSupported(c.expected) ? c.expected : best});
  }
  for (const Case& c : cases) {
    ASSERT_EQ(setenv(kKernelVariable, c.setting, 1), 0);
    EXPECT_EQ(FastPairCounter(1).instructionSet(), c.expected) << "'" << c.setting << "'";
    EXPECT_EQ(FastPairCounter(1, InstructionSet::scalar).instructionSet(), InstructionSet::scalar);
  }
  // A forced kernel counts like every other.
  ASSERT_EQ(setenv(kKernelVariable, "scalar", 1), 0);
  const Series series = makeSeries(Kind::binEdgeTies, 300, 17);
  std::vector<CountingJob> jobs{{3, prepareScale(extremesOf(series), 3, 0)}};
  FastPairCounter forced(2);
  forced.count(series, 2, jobs);
  PairHistogram histogram;
  Expected expected;
  expected.pairs = countPairsReference(series, 3, 2, jobs[0].scale, histogram);
  expected.counts = accumulateAndSample(histogram);
  expectSameCounts(jobs[0], expected, "CORRSUM_KERNEL=scalar");
  if (previous) {
    setenv(kKernelVariable, previous->c_str(), 1);
  } else {
    unsetenv(kKernelVariable);
  }
}

}  // namespace
}  // namespace corrsum
