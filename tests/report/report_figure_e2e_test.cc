// The figures of corrsum-report run as a user runs it: the format by the
// name, the names it refuses, and a write that fails part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/report_curve_maker.h"

namespace corrsum::testing {
namespace {

// Sorted, so the comparisons do not depend on the order the directory lists its entries.
std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// No surrogates, so these runs stay short; withSeries appends the figure options to these
// arguments.
const std::vector<std::string> kSeries{"--series", "h.tms", "--delay", "1", "--dims", "1..3", "--surrogates", "0"};

std::vector<std::string> withSeries(std::vector<std::string> more) {
  std::vector<std::string> args = kSeries;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ReportFigureRun, FormatFollowsTheName) {
  TempDir dir;
  dir.write("h.tms", seriesText(henonSeries(1500)));
  // The format comes from the extension, read ignoring case, so f.PNG is written as PNG and s.pdf
  // as PDF.
  const ProgramResult run = runReportProgram(dir, withSeries({"--plot", "f.PNG", "--stp", "s.pdf"}));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string png = readFile(dir / "f.PNG");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: the width, 900, big-endian.
  EXPECT_EQ(png.substr(16, 4), std::string("\0\0\x03\x84", 4));
  const std::string pdf = readFile(dir / "s.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  const std::string svgRun = runReportProgram(dir, withSeries({"--stp", "s.svg"})).err;
  EXPECT_EQ(svgRun, "");
  EXPECT_NE(readFile(dir / "s.svg").find("<title>h.tms: N = 1500, T = 1, NDIM 3: space-time separation</title>"),
            std::string::npos);
  // Only the requested figures and the input exist, so no temporary or partial file is left next
  // to them.
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"f.PNG", "h.tms", "s.pdf", "s.svg"}));
}

TEST(ReportFigureRun, RefusesNamesThatWouldLoseDataOrDrawNothing) {
  TempDir dir;
  const std::string series = seriesText(henonSeries(1500));
  dir.write("h.tms", series);
  dir.write("c2.dat", curveFileFor(henonSeries(1000), 2));
  dir.write("c2.svg", "precious");
  std::filesystem::create_symlink("c2.dat", dir / "c2link.svg");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {withSeries({"--plot", ""}), "corrsum-report: --plot: the figure's file name is empty\n"
                                   "Run with --help for more information.\n"},
      {withSeries({"--stp", ""}), "corrsum-report: --stp: the figure's file name is empty\n"
                                  "Run with --help for more information.\n"},
      {withSeries({"--plot", "h.tms", "--force"}),
       "corrsum-report: h.tms: --plot needs a name ending in .svg, .png or .pdf\n"},
      {{"--plot", "c2link.svg", "--force", "--dims", "2", "c2.dat"},
       "corrsum-report: c2link.svg: is one of the run's inputs; --plot needs a file of its own\n"},
      {{"--plot", "./c2.svg", "--force", "--dims", "2,3", "c2.dat", "c2.svg"},
       "corrsum-report: ./c2.svg: is one of the run's inputs; --plot needs a file of its own\n"},
      {withSeries({"--plot", "a.svg", "--stp", "./a.svg"}), "corrsum-report: a.svg: --plot and --stp name the same file\n"},
      {withSeries({"--stp", "c2.svg"}), "corrsum-report: c2.svg: exists; --stp replaces a file only with --force\n"},
      {withSeries({"--plot", "f.eps"}), "corrsum-report: f.eps: --plot needs a name ending in .svg, .png or .pdf\n"},
      {{"--stp", "s.svg", "c2.dat"}, "corrsum-report: --stp needs --series\nRun with --help for more information.\n"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = runReportProgram(dir, c.args);
    EXPECT_EQ(run.exitStatus, 2) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // Nothing written, nothing replaced.
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"c2.dat", "c2.svg", "c2link.svg", "h.tms"}));
  // The refused runs replaced neither the existing figure nor the series.
  EXPECT_EQ(readFile(dir / "c2.svg"), "precious");
  EXPECT_EQ(readFile(dir / "h.tms"), series);
}

TEST(ReportFigureRun, AFileSizeLimitFailsTheWriteWithoutLeavingAPart) {
  TempDir dir;
  dir.write("h.tms", seriesText(henonSeries(1500)));
  // Under `prlimit --fsize=10000`: the figure is larger, the table is not.
  const ProgramResult limited = runReportProgram(dir, withSeries({"--plot", "f.svg"}), 10000);
  // Signal 0: the program is not killed by going over the limit; it reports the failed write and
  // exits with status 1.
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.exitStatus, 1);
  // The table is printed before the figure is written, so it survives the failed figure.
  EXPECT_NE(limited.out.find("h.tms: N = 1500, T = 1"), std::string::npos);
  EXPECT_EQ(limited.err, "corrsum-report: f.svg: cannot write the figure: File too large\n");
  // No partial f.svg is left, which is also why the rerun below is not refused as "exists".
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"h.tms"});
  // The rerun without the limit is not refused by anything left behind.
  const ProgramResult rerun = runReportProgram(dir, withSeries({"--plot", "f.svg"}));
  EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"f.svg", "h.tms"}));
}

TEST(ReportFigureRun, AnInterruptEndsTheRunAsTheSignalWouldAndWritesNothing) {
  for (const int signal : {SIGINT, SIGTERM}) {
    TempDir dir;
    // A long series and dimensions up to 8 make the run last well beyond the 300 ms wait, so the
    // signal arrives while it is still counting.
    dir.write("h.tms", seriesText(henonSeries(20000)));
    ProgramOptions options;
    options.executable = CORRSUM_REPORT_EXECUTABLE;
    options.arguments = {"--series", "h.tms", "--delay", "1", "--dims", "1..8", "--plot", "f.svg", "--stp", "s.png"};
    // No standard input is given; the program is started in the temporary folder and runs while
    // this thread sleeps.
    RunningProgram run("", dir.path(), options);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.sendSignal(signal);
    const ProgramResult result = run.finish();
    // The run ends by the signal itself, not with an exit status, and before any table or figure
    // is written.
    EXPECT_EQ(result.signal, signal) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"h.tms"});
  }
}

}  // namespace
}  // namespace corrsum::testing
