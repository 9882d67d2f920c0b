// corrsum-report-mpi under mpirun, as a user launches it: the same bytes
// as one corrsum-report process for any number of ranks and threads, bad
// input reported once by rank 0 with every rank failing, and a rank killed
// mid-run ending the whole job without a result or a figure.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_run.h"
#include "tests/report_curve_maker.h"

namespace corrsum::testing {
namespace {

// mpirun's options: more ranks than cores on a small machine, and root
// allowed (CI runs as root).
ProgramOptions mpirunOptions(int ranks, const std::vector<std::string>& arguments) {
  ProgramOptions options;
  options.executable = CORRSUM_MPIEXEC;
  options.ofThisBuild = false;
  options.arguments = {"--oversubscribe", "-np", std::to_string(ranks)};
  if (::geteuid() == 0) options.arguments.push_back("--allow-run-as-root");
  options.arguments.push_back(CORRSUM_REPORT_MPI_EXECUTABLE);
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return options;
}

ProgramResult runRanks(const TempDir& dir, int ranks, const std::vector<std::string>& arguments) {
  return runCorrsum("", dir.path(), mpirunOptions(ranks, arguments));
}

std::vector<std::string> filesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int linesStartingWith(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

std::string copyOf(const std::filesystem::path& from, const TempDir& dir, const std::string& name) {
  std::filesystem::copy_file(from, dir / name);
  return name;
}

TEST(ReportClusterSlow, AnyRanksAndThreadsGiveTheSingleProcessBytes) {
  TempDir dir;
  copyOf(std::filesystem::path(CORRSUM_SOURCE_DIR) / "examples" / "henon.tms", dir, "henon.tms");
  dir.write("short.tms", seriesText(henonSeries(1500)));
  // A table as a logger writes it: a comment, a header, the series in the
  // second of three columns. Rank 0 alone reads it and says it took the
  // first line for a header.
  {
    std::string table = "# logger 3\ntime;x;flag\n";
    const std::vector<float> values = henonSeries(1200);
    for (std::size_t i = 0; i < values.size(); ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%zu;%.9g;1\n", i, static_cast<double>(values[i]));
      table += line;
    }
    dir.write("logged.csv", table);
  }
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<int, int>> ranksAndThreads;
  };
  const Case cases[] = {
      // The bundled example, every dimension, JSON.
      {{"--series", "henon.tms", "--delay", "1", "--dims", "1..6", "--surrogates", "0", "--json"},
       {{1, 2}, {2, 1}, {3, 1}}},
      // A surrogate run with its figure: every surrogate counted across the
      // ranks, the figure written by rank 0 alone.
      {{"--series", "henon.tms", "--points", "2500", "--delay", "1", "--dims", "1..4", "--surrogates", "3",
        "--seed", "7", "--json", "--plot", "fig.svg"},
       {{1, 1}, {2, 2}, {3, 1}}},
      // The table, more ranks than some passes have large shares, delay 2.
      {{"--series", "short.tms", "--delay", "2", "--dims", "2..5", "--surrogates", "2", "--plot", "fig.svg"},
       {{5, 1}}},
      // A column by its header's name; both figures.
      {{"--series", "logged.csv", "--column", "x", "--delay", "1", "--dims", "1..4", "--surrogates", "2", "--plot",
        "fig.png", "--stp", "stp.svg"},
       {{2, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    const ProgramResult single = runReportProgram(dir, c.args);
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    // Each figure the single process drew, by name, taken away before
    // the ranks draw it again.
    std::map<std::string, std::string> figures;
    for (std::size_t i = 0; i + 1 < c.args.size(); ++i) {
      if (c.args[i] != "--plot" && c.args[i] != "--stp") continue;
      figures[c.args[i + 1]] = readFile(dir / c.args[i + 1]);
      std::filesystem::remove(dir / c.args[i + 1]);
    }
    const std::vector<std::string> before = filesIn(dir);
    for (const auto& [ranks, threads] : c.ranksAndThreads) {
      std::vector<std::string> args = c.args;
      args.insert(args.end(), {"--threads", std::to_string(threads)});
      const std::string label = args[1] + ", ranks x threads: " + std::to_string(ranks) + " x " +
                                std::to_string(threads);
      const ProgramResult shared = runRanks(dir, ranks, args);
      EXPECT_EQ(shared.exitStatus, 0) << label << "\n" << shared.err;
      EXPECT_EQ(shared.err, single.err) << label;
      EXPECT_EQ(shared.out, single.out) << label;
      for (const auto& [name, bytes] : figures) {
        EXPECT_EQ(readFile(dir / name), bytes) << label << ", " << name;
        std::filesystem::remove(dir / name);
      }
      EXPECT_EQ(filesIn(dir), before) << label;
    }
  }
}

TEST(ReportClusterSlow, BadInputIsReportedOnceAndEveryRankFails) {
  TempDir dir;
  dir.write("bad.tms", "0.5\n0.25\nnot a number\n");
  dir.write("fig.svg", "mine");
  dir.write("henon.tms", seriesText(henonSeries(800)));
  dir.write("named.csv", "t,x\n0,0.5\n1,0.25\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {{"--series", "missing.tms", "--delay", "1", "--dims", "1..3"},
       1,
       "corrsum-report: missing.tms: cannot open: No such file or directory\n"},
      {{"--series", "bad.tms", "--delay", "1", "--dims", "1..3"}, 1, "corrsum-report: bad.tms: line 3: "},
      // The figure exists: refused before the series is read or counted.
      {{"--series", "henon.tms", "--delay", "1", "--dims", "1..3", "--plot", "fig.svg"},
       2,
       "corrsum-report: fig.svg: exists; --plot replaces a file only with --force\n"},
      {{"--series", "henon.tms", "--dims", "1..3"}, 2, "corrsum-report: --series needs --delay T\n"},
      // A column the header does not name: the header note and the fault,
      // once.
      {{"--series", "named.csv", "--column", "y", "--delay", "1", "--dims", "1..3"},
       1,
       "corrsum-report: named.csv: line 1 is a header: \"t,x\"\n"},
      {{"--series", "henon.tms", "--delay", "1", "--dims", "1..3", "--stp", "fig.svg"},
       2,
       "corrsum-report: fig.svg: exists; "},
  };
  for (const Case& c : cases) {
    const ProgramResult single = runReportProgram(dir, c.args);
    ASSERT_EQ(single.exitStatus, c.status) << single.err;
    ASSERT_EQ(single.err.rfind(c.report, 0), 0u) << single.err;
    const ProgramResult shared = runRanks(dir, 3, c.args);
    EXPECT_EQ(shared.exitStatus, c.status) << shared.err;
    EXPECT_EQ(shared.out, "");
    // Rank 0's report, as one process gives it, and no other rank's.
    EXPECT_EQ(shared.err.substr(0, single.err.size()), single.err) << shared.err;
    EXPECT_EQ(linesStartingWith(shared.err, "corrsum-report"), linesStartingWith(single.err, "corrsum-report"))
        << shared.err;
  }
  EXPECT_EQ(readFile(dir / "fig.svg"), "mine");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"bad.tms", "fig.svg", "henon.tms", "named.csv"}));
}

// The ranks mpirun started: their pids by rank.
std::map<int, pid_t> ranksOf(pid_t mpirun) {
  std::map<int, pid_t> ranks;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent != mpirun) continue;
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    for (std::string variable; std::getline(environ, variable, '\0');) {
      if (variable.rfind("OMPI_COMM_WORLD_RANK=", 0) == 0) ranks[std::stoi(variable.substr(21))] = std::stoi(name);
    }
  }
  return ranks;
}

TEST(ReportClusterSlow, ARankKilledMidRunEndsTheJobWithoutAResult) {
  TempDir dir;
  dir.write("henon.tms", seriesText(henonSeries(20000)));
  for (const int victim : {1, 0}) {
    const std::vector<std::string> args{"--series", "henon.tms", "--delay", "1", "--dims", "1..10", "--threads", "1",
                                        "--json", "--plot", "fig.svg"};
    RunningProgram job("", dir.path(), mpirunOptions(3, args));
    std::map<int, pid_t> ranks;
    for (int i = 0; i < 200 && ranks.size() < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ranks = ranksOf(job.pid());
    }
    ASSERT_EQ(ranks.size(), 3u);
    // Well into the counting of the first passes.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(ranks.at(victim), SIGKILL);
    const bool ended = job.endsWithin(std::chrono::seconds(30));
    if (!ended) {
      for (const auto& [rank, pid] : ranksOf(job.pid())) ::kill(pid, SIGKILL);
    }
    const ProgramResult result = job.finish();
    EXPECT_TRUE(ended) << "rank " << victim;
    EXPECT_NE(result.exitStatus, 0) << "rank " << victim;
    EXPECT_EQ(result.out, "") << "rank " << victim;
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"henon.tms"}) << "rank " << victim;
  }
}

}  // namespace
}  // namespace corrsum::testing
