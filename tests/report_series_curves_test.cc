// The series mode's curves are corrsum's: the same bytes as the curve files
// of a real corrsum run on the same series, delay and dimensions with the
// range flag 0, whatever the number of counting threads.
#include "report/series_curves.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/pair_counter.h"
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
      CurveEngine engine(threads);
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
  CurveEngine engine(1);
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

TEST(ReportSeriesCurves, SeriesLongerThanTheConsoleProgramsTableAreCounted) {
  // 150001 values would overrun corrsum's own table; the engine takes them.
  EXPECT_FALSE(CurveEngine::refusal(150001).has_value());
  EXPECT_TRUE(CurveEngine::refusal(static_cast<std::size_t>(kLongestSeries) + 1).has_value());
  const std::vector<float> series = testing::whiteNoise(150100);
  CurveEngine engine;
  CountProgress progress;
  const std::vector<int> dims{40};
  const SeriesCurve curve = engine.curves(series, 3700, dims, &progress).front();
  EXPECT_EQ(curve.pairs, pairsOf(lastPairedVector(150100, 40, 3700)));
  EXPECT_FALSE(curve.rows.empty());
  EXPECT_EQ(progress.pairsCounted(), static_cast<double>(pairsOfPass(150100, 3700, dims)));
}

}  // namespace
}  // namespace corrsum::report
