// Many channels in one run, as corrsum-report --column all runs them: a
// file of C channels of N values (a third each the Henon map's x, the
// Lorenz system's x and white noise, each channel with noise of its own
// added so that no two are alike), NDIM 1 to 10, delay 3 (the Lorenz
// series' delay; the maps are read at it too), with one engine and every
// core. range(0) the channels, range(1) the values per channel, range(2)
// the surrogates. The label gives how many channels were called
// low-dimensional, so that a faster run that concluded otherwise shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/report_run.h"
#include "tests/reference_systems.h"

namespace corrsum::report {
namespace {

std::string channelFile(int channels, int length) {
  std::vector<std::vector<float>> columns;
  for (int c = 0; c < channels; ++c) {
    const std::vector<float> base = c % 3 == 0   ? testing::henonX(length)
                                    : c % 3 == 1 ? testing::lorenzX(length)
                                                 : testing::whiteNoise(length);
    columns.push_back(testing::withNoise(base, 0.01, 0x5DEECE66Dull + static_cast<std::uint64_t>(c)));
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("corrsum_channels_" + std::to_string(channels) + "x" +
                                                std::to_string(length) + ".txt");
  std::ofstream out(path);
  for (int c = 0; c < channels; ++c) out << (c == 0 ? "" : " ") << "ch" << c;
  out << "\n";
  char field[32];
  for (int i = 0; i < length; ++i) {
    for (int c = 0; c < channels; ++c) {
      std::snprintf(field, sizeof field, "%s%.7g", c == 0 ? "" : " ", static_cast<double>(columns[c][i]));
      out << field;
    }
    out << "\n";
  }
  return path.string();
}

void ManyChannels(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const std::string path = channelFile(channels, static_cast<int>(state.range(1)));
  const std::vector<std::string> args{"--series", path, "--column", "all", "--delay", "3", "--dims", "1..10",
                                      "--surrogates", std::to_string(state.range(2)), "--json"};
  std::string out;
  for (auto _ : state) {
    out.clear();
    std::string err;
    const int status = runReport(args, out, err);
    if (status != kExitReported) state.SkipWithError(err.c_str());
  }
  std::size_t low = 0;
  for (std::size_t at = out.find("\"conclusion\":\"low_dimensional\""); at != std::string::npos;
       at = out.find("\"conclusion\":\"low_dimensional\"", at + 1))
    ++low;
  state.SetLabel(std::to_string(low) + " of " + std::to_string(channels) + " low-dimensional");
  std::filesystem::remove(path);
}
// The size (64 x 20000 with 19 surrogates: the better part of an
// hour on two cores), and a small one to compare with a single series.
BENCHMARK(ManyChannels)
    ->Args({64, 20000, 19})
    ->Args({6, 20000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace corrsum::report
