// What sharing the counting among MPI ranks costs: the same series-mode
// run (the Henon map, NDIM 1 to 10, 19 IAAFT surrogates by default) as one
// corrsum-report process with 2 threads, as one MPI rank with 2 threads
// and as 2 ranks with 1 thread each, launched as a user launches them and
// timed wall clock, the three taken in turn in every round so that they
// share the machine's state. Prints the median seconds and pairs per
// second of each, and each against the single process.
//
// usage: corrsum_cluster_bench [VALUES [ROUNDS [SURROGATES]]]
// A program of its own rather than a Google Benchmark: it runs mpirun.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report/analysis/series_analysis.h"
#include "tests/reference_systems.h"

extern char** environ;

namespace {

struct Setup {
  const char* name;
  std::vector<std::string> command;
  std::vector<double> seconds;
};

// Runs `command` with its output to /dev/null; the wall-clock seconds, or
// a negative number when it failed.
double timedRun(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1.0;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  const int length = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int surrogates = argc > 3 ? std::atoi(argv[3]) : 19;
  if (length < 100 || rounds < 1 || surrogates < 0) {
    std::fprintf(stderr, "usage: corrsum_cluster_bench [VALUES >= 100 [ROUNDS >= 1 [SURROGATES >= 0]]]\n");
    return 2;
  }

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corrsum-cluster-bench-" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  const std::string series = (dir / "henon.tms").string();
  {
    std::FILE* file = std::fopen(series.c_str(), "w");
    if (file == nullptr) return 1;
    for (const float x : corrsum::testing::henonX(length)) std::fprintf(file, "%.9g\n", static_cast<double>(x));
    std::fclose(file);
  }

  corrsum::report::SeriesOptions options;
  options.delay = 1;
  options.dims = corrsum::report::Dimensions::between(1, 10);
  options.surrogates = surrogates;
  const double pairs = static_cast<double>(corrsum::report::pairsToCount(length, options));

  const std::vector<std::string> report = {"--series", series, "--delay", "1", "--dims", "1..10", "--surrogates",
                                           std::to_string(surrogates), "--json"};
  std::vector<std::string> mpirun = {CORRSUM_MPIEXEC, "--oversubscribe"};
  if (geteuid() == 0) mpirun.push_back("--allow-run-as-root");
  auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
  };
  auto ranks = [&](const char* count, const char* threads) {
    return with(mpirun, with({"-np", count, CORRSUM_REPORT_MPI_EXECUTABLE}, with(report, {"--threads", threads})));
  };
  std::vector<Setup> setups = {
      {"corrsum-report, 2 threads", with({CORRSUM_REPORT_EXECUTABLE}, with(report, {"--threads", "2"})), {}},
      {"1 rank x 2 threads", ranks("1", "2"), {}},
      {"2 ranks x 1 thread", ranks("2", "1"), {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Setup& setup : setups) {
      const double seconds = timedRun(setup.command);
      if (seconds < 0) {
        std::fprintf(stderr, "corrsum_cluster_bench: %s failed\n", setup.name);
        std::filesystem::remove_all(dir);
        return 1;
      }
      setup.seconds.push_back(seconds);
    }
  }
  std::filesystem::remove_all(dir);

  std::printf("%d values, NDIM 1..10, %d surrogates: %.4g pairs; median of %d rounds\n", length, surrogates, pairs,
              rounds);
  std::printf("| setup | seconds (each round) | median s | pairs per second | time against one process |\n");
  std::printf("|---|---|---|---|---|\n");
  const double reference = median(setups[0].seconds);
  for (const Setup& setup : setups) {
    std::string each;
    for (const double s : setup.seconds) each += (each.empty() ? "" : " ") + std::to_string(s).substr(0, 5);
    const double m = median(setup.seconds);
    std::printf("| %s | %s | %.2f | %.3g | %.3f |\n", setup.name, each.c_str(), m, pairs / m, m / reference);
  }
  return 0;
}
