// The series mode's curves are corrsum's: the same bytes as the curve files
// of a real corrsum run on the same series, delay and dimensions with the
// range flag 0, whatever the number of counting threads.
#include "report/analysis/series_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/close_pair_counter.h"
#include "engine/distance_cells.h"
#include "engine/fast_pair_counter.h"
#include "engine/pair_counter.h"
#include "engine/series.h"
#include "tests/program_run.h"
#include "tests/reference_systems.h"
#include "textio/list_writer.h"

namespace corrsum::report {
namespace {

std::string curveFileBytes(const SeriesCurve& curve) {
  StringSink sink;
  ListWriter writer(sink);
  for (const CurveRow& row : curve.rows) writer.writeList({row.lnR, row.lnC});
  return sink.bytes;
}

TEST(ReportSeriesCurves, EqualCorrsumsCurveFilesByteForByte) {
  struct Case {
    const char* name;
    std::vector<float> series;
    int t;
    std::vector<int> dims;
  };
  const Case cases[] = {
      {"Henon, T 1", testing::henonX(1500), 1, {1, 2, 5}},
      {"Lorenz, T 3, dimensions out of order", testing::lorenzX(1200), 3, {4, 2}},
      {"white noise, T 2", testing::whiteNoise(900), 2, {3}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::string text;
    for (float x : c.series) {
      char line[40];
      std::snprintf(line, sizeof line, "%.9g\n", static_cast<double>(x));
      text += line;
    }
    dir.write("s.tms", text);
    std::string answers = "s.tms\n" + std::to_string(c.series.size()) + "\n" + std::to_string(c.t) + "\n0\n" +
                          std::to_string(c.dims.size()) + "\n";
    for (int m : c.dims) answers += std::to_string(m) + "\nc" + std::to_string(m) + ".dat\n";
    const testing::ProgramResult run = testing::runCorrsum(answers, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << c.name << ": " << run.err;

    // The values as corrsum read them back from the text.
    std::vector<float> read;
    for (float x : c.series) {
      char line[40];
      std::snprintf(line, sizeof line, "%.9g", static_cast<double>(x));
      read.push_back(std::strtof(line, nullptr));
    }
    for (int threads : {1, 2}) {
      CurveCounter engine(threads);
      CountProgress progress;
      const std::vector<SeriesCurve> curves = engine.curves(read, c.t, c.dims, &progress);
      ASSERT_EQ(curves.size(), c.dims.size());
      for (std::size_t i = 0; i < c.dims.size(); ++i) {
        EXPECT_EQ(curves[i].ndim, c.dims[i]);
        EXPECT_EQ(curveFileBytes(curves[i]), testing::readFile(dir / ("c" + std::to_string(c.dims[i]) + ".dat")))
            << c.name << ", NDIM " << c.dims[i] << ", " << threads << " threads";
      }
      EXPECT_EQ(progress.pairsCounted(),
                static_cast<double>(pairsOfPass(static_cast<long long>(read.size()), c.t, c.dims)));
    }
  }
}

TEST(ReportSeriesCurves, PointsDropRepeatedRowsAndCurvesWithoutSpreadStayEmpty) {
  CurveCounter engine(1);
  const std::vector<float> series = testing::henonX(400);
  const std::vector<int> dims{2};
  const SeriesCurve curve = engine.curves(series, 1, dims).front();
  const std::vector<CurvePoint> points = curve.points();
  // Bins visited twice write their row twice; bin 100 and each decade's
  // 2P, 3P, 5P and 6P: 17 repeats once every row has a count.
  EXPECT_EQ(curve.rows.size(), points.size() + 17);
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].lnR, points[i - 1].lnR);

  const std::vector<float> constant(50, 3.0f);
  const SeriesCurve flat = engine.curves(constant, 1, dims).front();
  EXPECT_TRUE(flat.rows.empty());
  EXPECT_GT(flat.pairs, 0);
}

// A series to count, with its delay, Theiler window and dimensions.
struct CurveCase {
  const char* name;
  std::vector<float> values;
  int t;
  int theiler;
  std::vector<int> dims;
};

// The Henon map's x rounded to steps of 0.05: many ties and equal distances.
std::vector<float> quantizedHenon(int n) {
  std::vector<float> values = testing::henonX(n);
  for (float& v : values) v = std::round(v * 20.0f) / 20.0f;
  return values;
}

// Rows compared by their bits: the curves of every route must be the very
// same floats.
bool sameRows(const SeriesCurve& a, const SeriesCurve& b) {
  return a.ndim == b.ndim && a.pairs == b.pairs && a.rows.size() == b.rows.size() &&
         (a.rows.empty() || std::memcmp(a.rows.data(), b.rows.data(), a.rows.size() * sizeof(CurveRow)) == 0);
}

// The window's curves against those of the reference counter's direct
// count of the remaining pairs, normalised by their number.
TEST(ReportSeriesCurves, TheilerWindowCurvesEqualADirectCount) {
  const std::vector<float> values = testing::lorenzX(600);
  Series series(static_cast<std::int32_t>(values.size()));
  std::copy(values.begin(), values.end(), series.values.begin() + 1);
  series.count = static_cast<std::int32_t>(values.size());
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  CurveCounter engine(2);
  PairHistogram histogram;
  for (int t : {1, 4}) {
    const std::int64_t last = lastPairedVector(series.count, 1, t);
    for (int w : {0, 1, 20, static_cast<int>(last) - 2, static_cast<int>(last) - 1, static_cast<int>(last) + 3}) {
      const std::vector<int> dims{3, 1, 6};
      CountProgress progress;
      const std::vector<SeriesCurve> curves = engine.curves(values, t, dims, w, &progress);
      ASSERT_EQ(engine.lastEnd(), PassEnd::complete);
      ASSERT_EQ(curves.size(), dims.size());
      EXPECT_EQ(progress.pairsCounted(), static_cast<double>(pairsOfPass(600, t, dims, w)));
      for (std::size_t i = 0; i < dims.size(); ++i) {
        const DistanceScale scale = prepareScale({*lo, *hi}, dims[i], 0);
        histogram.clear();
        SeriesCurve expected;
        expected.ndim = dims[i];
        expected.pairs = countPairsReference(series, dims[i], t, scale, histogram, w);
        forEachCurveRow(accumulateAndSample(histogram), expected.pairs, scale.rat,
                        [&](const CurveRow& row) { expected.rows.push_back(row); });
        EXPECT_TRUE(sameRows(curves[i], expected)) << "T " << t << ", W " << w << ", NDIM " << dims[i];
      }
    }
  }
  // Window 0 is today's curves.
  const std::vector<int> dims{2};
  EXPECT_TRUE(sameRows(engine.curves(values, 1, dims, 0).front(), engine.curves(values, 1, dims).front()));
}

// A Henon series with runs of NaN cut into it.
std::vector<float> henonWithGaps(int count) {
  std::vector<float> values = testing::henonX(count);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  values[0] = nan;  // a gap at the very start: the scale must skip it
  for (int i = count / 7; i < count / 7 + 3; ++i) values[static_cast<std::size_t>(i)] = nan;
  values[static_cast<std::size_t>(count / 3)] = nan;
  for (int i = count / 2; i < count / 2 + 11; ++i) values[static_cast<std::size_t>(i)] = nan;
  values[static_cast<std::size_t>(count - 4)] = nan;
  return values;
}

// The curves of a series with gaps are those of a brute-force count over
// its valid vectors alone: the pairs of vectors whose m values are all
// present and more than W apart, each binned by its own double sum as the
// engine sums it, on the scale of the present values' extremes, and C(r)
// normalised by those pairs. Both the all-pairs pass and the grid's, and
// the helpers' counts agree with the direct ones.
TEST(ReportSeriesCurves, SeriesWithGapsCountOnlyTheirValidVectors) {
  const std::vector<float> values = henonWithGaps(420);
  const auto n = static_cast<std::int64_t>(values.size());
  float lo = INFINITY, hi = -INFINITY;
  for (float v : values) {
    if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  EXPECT_TRUE(hasGaps(values));
  EXPECT_FALSE(hasGaps(testing::henonX(50)));
  EXPECT_EQ(presentExtremes(values).minimum, lo);
  EXPECT_EQ(presentExtremes(values).maximum, hi);
  CurveCounter engine(2);
  for (int t : {1, 3}) {
    for (int w : {0, 2, 25}) {
      const std::vector<int> dims{1, 2, 4};
      const std::vector<SeriesCurve> curves = engine.curves(values, t, dims, w);
      ASSERT_EQ(curves.size(), dims.size());
      for (std::size_t d = 0; d < dims.size(); ++d) {
        const int m = dims[d];
        const std::string what = "T " + std::to_string(t) + ", W " + std::to_string(w) + ", NDIM " + std::to_string(m);
        const std::int64_t last = lastPairedVector(static_cast<std::int32_t>(n), m, t);
        const auto validAt = [&](std::int64_t i) {  // vector i from 1
          for (int k = 0; k < m; ++k)
            if (std::isnan(values[static_cast<std::size_t>(i - 1 + k * t)])) return false;
          return true;
        };
        const DistanceScale scale = prepareScale({lo, hi}, m, 0);
        PairHistogram histogram;
        std::int64_t pairs = 0, vectors = 0;
        for (std::int64_t i = 1; i <= last; ++i) {
          if (!validAt(i)) continue;
          ++vectors;
          for (std::int64_t j = 1; j < i - w; ++j) {
            if (!validAt(j)) continue;
            ++pairs;
            double sum = 0.0;
            for (int k = 0; k < m; ++k) {
              const double diff = static_cast<double>(values[static_cast<std::size_t>(i - 1 + k * t)]) -
                                  static_cast<double>(values[static_cast<std::size_t>(j - 1 + k * t)]);
              sum += diff * diff;
            }
            ++histogram.bins[static_cast<std::size_t>(binOf(sum, scale.rat))];
          }
        }
        ASSERT_GT(pairs, 0) << what;
        EXPECT_LT(pairs, pairsOf(last, w)) << what;
        EXPECT_EQ(validPairs(values, m, t, w), pairs) << what;
        EXPECT_EQ(validVectors(values, m, t), vectors) << what;
        SeriesCurve expected;
        expected.ndim = m;
        expected.pairs = pairs;
        forEachCurveRow(accumulateAndSample(histogram), pairs, scale.rat,
                        [&](const CurveRow& row) { expected.rows.push_back(row); });
        EXPECT_FALSE(expected.rows.empty()) << what;
        EXPECT_TRUE(sameRows(curves[d], expected)) << what;
        // The grid (a small r*) gives the first rows of the same curves.
        const std::vector<SeriesCurve> below = engine.curvesBelow(values, t, dims, w, 0.05 * (hi - lo));
        ASSERT_EQ(below.size(), dims.size());
        EXPECT_EQ(below[d].pairs, pairs) << what;
        ASSERT_LE(below[d].rows.size(), expected.rows.size()) << what;
        EXPECT_TRUE(below[d].rows.empty() || std::memcmp(below[d].rows.data(), expected.rows.data(),
                                                         below[d].rows.size() * sizeof(CurveRow)) == 0)
            << what;
      }
      // The grid's own cells, whichever count curvesBelow chose: those below
      // its exact bound equal the all-pairs pass's, which the rows above
      // tie to the brute-force count. Vectors with a gap in a grid
      // coordinate are boxed nowhere, those with one further on form a
      // NaN sum.
      Series series(static_cast<std::int32_t>(n));
      std::copy(values.begin(), values.end(), series.values.begin() + 1);
      series.count = static_cast<std::int32_t>(n);
      std::vector<CountingJob> jobs(dims.size());
      for (std::size_t d = 0; d < dims.size(); ++d) {
        jobs[d].m = dims[d];
        jobs[d].scale = prepareScale({lo, hi}, dims[d], 0);
      }
      std::vector<std::int64_t> all(cellCountsSize(jobs.size())), close(cellCountsSize(jobs.size()));
      FastPairCounter fast(2);
      ASSERT_TRUE(fast.countCells(series, t, jobs, w, PassShare{}, all));
      ClosePairCounter grid(2);
      const double r2 = std::pow(0.1 * (hi - lo), 2.0);
      ASSERT_EQ(grid.countCells(series, t, jobs, w, r2, close), CloseCountEnd::complete);
      for (std::size_t d = 0; d < dims.size(); ++d) {
        const std::int32_t exact = exactCellsBelow(jobs[d].scale, r2);
        ASSERT_GT(exact, 100);
        const std::size_t first = d * static_cast<std::size_t>(kDistanceCells);
        EXPECT_TRUE(std::equal(all.begin() + static_cast<std::ptrdiff_t>(first),
                               all.begin() + static_cast<std::ptrdiff_t>(first + static_cast<std::size_t>(exact)),
                               close.begin() + static_cast<std::ptrdiff_t>(first)))
            << "T " << t << ", W " << w << ", NDIM " << dims[d];
        EXPECT_EQ(close[first + kBeyondScaleCell], 0);
      }
    }
  }
}

// Gaps that leave the largest dimension no valid pair are named; a series
// without gaps gives the very curves it always did (the earlier tests),
// and its pair totals are the plain ones.
TEST(ReportSeriesCurves, GapsThatLeaveNoPairAreRefusedInWords) {
  std::vector<float> values = testing::henonX(60);
  for (std::size_t i = 4; i < values.size(); i += 5) values[i] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(gapRefusal(values, 4, 1, 0));  // the runs of 4 present values are vectors of NDIM 4
  const std::optional<std::string> refusal = gapRefusal(values, 5, 1, 0);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            "the gaps leave no pair of delay vectors of NDIM 5 free of missing values with T = 1: 0 vectors avoid "
            "every gap; use a smaller NDIM or delay");
  // A delay of 5 steps over the gaps: the vectors of one residue avoid them.
  EXPECT_FALSE(gapRefusal(values, 5, 5, 0));
  EXPECT_EQ(validVectors(values, 2, 5), 44);  // 54 engine vectors, 10 of them starting on a gap
  const std::vector<float> plain = testing::henonX(300);
  EXPECT_EQ(validPairs(plain, 3, 2, 7), pairsOf(lastPairedVector(300, 3, 2), 7));
  EXPECT_EQ(validVectors(plain, 3, 2), lastPairedVector(300, 3, 2));
}

// Curves up to a scale are the first rows of the whole curves, bit for
// bit, and hold every row some way below that scale, whether the grid
// counted them (a small scale) or all pairs were counted and cut (a
// large one); a scale that is no number gives the whole curves.
TEST(ReportSeriesCurves, CurvesBelowAScaleAreTheFirstRowsOfTheWholeCurves) {
  const CurveCase cases[] = {{"Henon", testing::henonX(4000), 1, 0, {1, 2, 3, 5, 8}},
                             {"Lorenz, T 4, W 10", testing::lorenzX(3000), 4, 10, {2, 4, 6}},
                             {"quantized", quantizedHenon(3000), 1, 1, {2, 7}},
                        {"white noise", testing::whiteNoise(3000), 2, 3, {1, 3}}};
  CurveCounter engine(2);
  for (const CurveCase& c : cases) {
    const std::vector<SeriesCurve> whole = engine.curves(c.values, c.t, c.dims, c.theiler);
    const std::int64_t wholeCost = engine.lastPassCost();
    const auto [lo, hi] = std::minmax_element(c.values.begin(), c.values.end());
    bool gridRan = false;
    for (double fraction : {0.002, 0.02, 0.1, 0.4, 3.0}) {
      const double scale = fraction * static_cast<double>(*hi - *lo);
      CountProgress progress;
      const std::vector<SeriesCurve> below = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, scale, &progress);
      ASSERT_EQ(engine.lastEnd(), PassEnd::complete);
      ASSERT_EQ(below.size(), whole.size());
      gridRan = gridRan || engine.lastPassCost() < wholeCost;
      EXPECT_EQ(progress.pairsCounted(), static_cast<double>(engine.lastPassCost()));
      for (std::size_t i = 0; i < whole.size(); ++i) {
        const std::string what = std::string(c.name) + ", r* " + std::to_string(scale) + ", NDIM " +
                                 std::to_string(c.dims[i]);
        const SeriesCurve& b = below[i];
        EXPECT_EQ(b.pairs, whole[i].pairs) << what;
        ASSERT_LE(b.rows.size(), whole[i].rows.size()) << what;
        EXPECT_TRUE(b.rows.empty() ||
                    std::memcmp(b.rows.data(), whole[i].rows.data(), b.rows.size() * sizeof(CurveRow)) == 0)
            << what;
        // Every row of the whole curve well below r* is there.
        const std::size_t expectedAtLeast = static_cast<std::size_t>(std::count_if(
            whole[i].rows.begin(), whole[i].rows.end(),
            [&](const CurveRow& row) { return row.lnR < std::log(scale) - 0.01; }));
        EXPECT_GE(b.rows.size(), expectedAtLeast) << what;
        if (fraction > 2.0) {
          EXPECT_TRUE(sameRows(b, whole[i])) << what;
        }
      }
    }
    EXPECT_TRUE(gridRan) << c.name << ": no scale was small enough for the grid";
    for (double none : {0.0, -1.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
      const std::vector<SeriesCurve> all = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, none);
      for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(sameRows(all[i], whole[i])) << c.name << " " << none;
    }
  }
}

// A scale top bins the distances below it alone: the curves are those of
// the reference counter's direct count with the bins ending there (the
// first rows of them when counted only up to the top, by the grid or not),
// far finer at the bottom than the whole curves; a top beyond the series'
// extent, or none, leaves the whole curves as they are.
TEST(ReportSeriesCurves, AScaleTopBinsTheDistancesBelowItAlone) {
  const CurveCase cases[] = {{"Henon", testing::henonX(2000), 1, 0, {1, 2, 5}},
                             {"quantized, W 3", quantizedHenon(1500), 2, 3, {2, 4}}};
  CurveCounter engine(2);
  PairHistogram histogram;
  for (const CurveCase& c : cases) {
    Series series(static_cast<std::int32_t>(c.values.size()));
    std::copy(c.values.begin(), c.values.end(), series.values.begin() + 1);
    series.count = static_cast<std::int32_t>(c.values.size());
    const auto [lo, hi] = std::minmax_element(c.values.begin(), c.values.end());
    const std::vector<SeriesCurve> whole = engine.curves(c.values, c.t, c.dims, c.theiler);
    for (double fraction : {0.01, 0.1, 0.5}) {
      const double top = fraction * static_cast<double>(*hi - *lo);
      const std::vector<SeriesCurve> all = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, INFINITY, nullptr, top);
      const std::vector<SeriesCurve> below = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, top, nullptr, top);
      ASSERT_EQ(all.size(), c.dims.size());
      ASSERT_EQ(below.size(), c.dims.size());
      for (std::size_t i = 0; i < c.dims.size(); ++i) {
        const std::string what = std::string(c.name) + ", top " + std::to_string(top) + ", NDIM " +
                                 std::to_string(c.dims[i]);
        const DistanceScale scale = scaleUpTo(top);
        histogram.clear();
        SeriesCurve expected;
        expected.ndim = c.dims[i];
        expected.pairs = countPairsReference(series, c.dims[i], c.t, scale, histogram, c.theiler);
        forEachCurveRow(accumulateAndSample(histogram), expected.pairs, scale.rat,
                        [&](const CurveRow& row) { expected.rows.push_back(row); });
        EXPECT_TRUE(sameRows(all[i], expected)) << what;
        const SeriesCurve& b = below[i];
        EXPECT_EQ(b.pairs, expected.pairs) << what;
        ASSERT_FALSE(b.rows.empty()) << what;
        ASSERT_LE(b.rows.size(), expected.rows.size()) << what;
        EXPECT_EQ(std::memcmp(b.rows.data(), expected.rows.data(), b.rows.size() * sizeof(CurveRow)), 0) << what;
        EXPECT_LE(b.rows.back().lnR, std::log(top)) << what;
        EXPECT_GT(b.rows.back().lnR, std::log(top) - 0.02) << what;
        // The whole curve's bins end at the extent times sqrt(NDIM): the
        // finer ones start lower by about the log of that ratio.
        const double finer = std::log(static_cast<double>(*hi - *lo) * std::sqrt(c.dims[i]) / top);
        EXPECT_NEAR(whole[i].rows.front().lnR - b.rows.front().lnR, finer, 0.7) << what;
      }
    }
    // A top whose square or Rat leaves float's range keeps the series' own
    // bins (the quantized series' ties still give rows at distance 0).
    for (double tiny : {1e-20, 1e-30}) {
      const std::vector<SeriesCurve> topped = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, tiny, nullptr, tiny);
      const std::vector<SeriesCurve> plain = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, tiny);
      ASSERT_EQ(topped.size(), plain.size());
      for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_TRUE(sameRows(topped[i], plain[i])) << c.name << " " << tiny;
    }
    for (double beyond : {3.0 * static_cast<double>(*hi - *lo) * std::sqrt(c.dims.back()), static_cast<double>(INFINITY)}) {
      const std::vector<SeriesCurve> same = engine.curvesBelow(c.values, c.t, c.dims, c.theiler, beyond, nullptr, beyond);
      for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_TRUE(sameRows(same[i], whole[i])) << c.name << " " << beyond;
    }
  }
}

// K participants in one process, each an engine counting its own share on
// a thread of its own, with a reducer that sums their cells as a
// collective would: every participant gets the single engine's curves,
// bit for bit; and the same through cellCounts and curvesFromCells.
TEST(ReportSeriesCurves, SharedCountsGiveTheSingleEnginesCurves) {
  const std::vector<float> values = testing::henonX(900);
  const std::vector<int> dims{1, 4, 2};
  for (int w : {0, 15}) {
    CurveCounter single(1);
    const std::vector<SeriesCurve> expected = single.curves(values, 2, dims, w);
    for (int parts = 1; parts <= 5; ++parts) {
      std::vector<std::int64_t> sum(cellCountsSize(dims.size()), 0);
      std::mutex sumLock;
      std::barrier added(parts);
      std::barrier copied(parts);
      std::vector<std::vector<SeriesCurve>> got(static_cast<std::size_t>(parts));
      std::vector<std::thread> participants;
      for (int k = 0; k < parts; ++k) {
        participants.emplace_back([&, k] {
          CurveCounter engine(1, k, parts, [&](std::span<std::int64_t> cells) {
            {
              const std::lock_guard<std::mutex> lock(sumLock);
              for (std::size_t i = 0; i < cells.size(); ++i) sum[i] += cells[i];
            }
            added.arrive_and_wait();
            std::copy(sum.begin(), sum.end(), cells.begin());
            copied.arrive_and_wait();
            return true;
          });
          got[static_cast<std::size_t>(k)] = engine.curves(values, 2, dims, w);
        });
      }
      for (std::thread& p : participants) p.join();
      for (int k = 0; k < parts; ++k) {
        ASSERT_EQ(got[static_cast<std::size_t>(k)].size(), dims.size());
        for (std::size_t i = 0; i < dims.size(); ++i)
          EXPECT_TRUE(sameRows(got[static_cast<std::size_t>(k)][i], expected[i]))
              << "W " << w << ", share " << k << " of " << parts << ", NDIM " << dims[i];
      }

      std::vector<std::int64_t> cellSum(cellCountsSize(dims.size()), 0);
      for (int k = 0; k < parts; ++k) {
        const auto cells = single.cellCounts(values, 2, dims, w, k, parts);
        ASSERT_TRUE(cells.has_value());
        for (std::size_t i = 0; i < cellSum.size(); ++i) cellSum[i] += (*cells)[i];
      }
      const std::vector<SeriesCurve> fromCells = CurveCounter::curvesFromCells(values, 2, dims, w, cellSum);
      for (std::size_t i = 0; i < dims.size(); ++i) EXPECT_TRUE(sameRows(fromCells[i], expected[i]));
    }
  }
  EXPECT_FALSE(CurveCounter(1).cellCounts(values, 2, dims, 0, 2, 2).has_value());
}

TEST(ReportSeriesCurves, CancelledOrUnreducedPassesGiveNoCurves) {
  const std::vector<float> values = testing::whiteNoise(3000);
  const std::vector<int> dims{2, 3};
  {
    CurveCounter engine(2);
    CountProgress progress;
    progress.cancel();
    EXPECT_TRUE(engine.curves(values, 1, dims, &progress).empty());
    EXPECT_EQ(engine.lastEnd(), PassEnd::cancelled);
    EXPECT_EQ(progress.pairsCounted(), 0.0);
    progress.pass.cancel = false;
    EXPECT_EQ(engine.curves(values, 1, dims, &progress).size(), 2u);
    EXPECT_EQ(engine.lastEnd(), PassEnd::complete);
  }
  int calls = 0;
  CurveCounter failing(1, 0, 1, [&](std::span<std::int64_t>) {
    ++calls;
    return false;
  });
  EXPECT_TRUE(failing.curves(values, 1, dims).empty());
  EXPECT_EQ(failing.lastEnd(), PassEnd::reductionFailed);
  // A cancelled participant still takes part in the reduction.
  CountProgress cancelled;
  cancelled.cancel();
  EXPECT_TRUE(failing.curves(values, 1, dims, &cancelled).empty());
  EXPECT_EQ(failing.lastEnd(), PassEnd::cancelled);
  EXPECT_EQ(calls, 2);
}

TEST(ReportSeriesCurvesSlow, SeriesLongerThanTheConsoleProgramsTableAreCounted) {
  // 150001 values would overrun corrsum's own table; the engine takes them.
  EXPECT_FALSE(CurveCounter::refusal(150001).has_value());
  EXPECT_TRUE(CurveCounter::refusal(static_cast<std::size_t>(kLongestSeries) + 1).has_value());
  const std::vector<float> series = testing::whiteNoise(150100);
  CurveCounter engine;
  CountProgress progress;
  const std::vector<int> dims{40};
  const SeriesCurve curve = engine.curves(series, 3700, dims, &progress).front();
  EXPECT_EQ(curve.pairs, pairsOf(lastPairedVector(150100, 40, 3700)));
  EXPECT_FALSE(curve.rows.empty());
  EXPECT_EQ(progress.pairsCounted(), static_cast<double>(pairsOfPass(150100, 3700, dims)));
}

}  // namespace
}  // namespace corrsum::report
