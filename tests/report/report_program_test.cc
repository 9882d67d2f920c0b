// corrsum-report run as a user runs it: on the curve files of a real
// corrsum run, and on the bad inputs it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/program_run.h"
#include "tests/report_curve_maker.h"

namespace corrsum::testing {
namespace {

// Splits on '\n' only, so a final newline adds no empty last element, while a '\r' before it stays
// in the line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A curve row of exactly 30 characters before its CRLF, the row width the reader demands (see the
// "malformed row" case), with ln C = 0.
const std::string kGoodRow = " -0.6891631      0.0000000E+00\r\n";
// The curve table's column header, compared character for character.
const std::string kHeader = "NDIM  region in ln r      C in the region            D     +-  note";

TEST(ReportProgram, ReportsTheCurvesOfARealRunInNdimOrderAndDrawsTheFigure) {
  TempDir dir;
  dir.write("henon.tms", seriesText(henonSeries(2000)));
  // corrsum reads its answers from standard input and writes c2.dat, c3.dat and c4.dat, which the
  // report reads next.
  const ProgramResult run = runCorrsum("henon.tms\n2000\n1\n0\n3\n2\nc2.dat\n3\nc3.dat\n4\nc4.dat\n", dir.path());
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const ProgramResult report =
      runReportProgram(dir, {"--plot", "curves.svg", "--points", "2000", "--delay", "1", "c4.dat", "c2.dat", "c3.dat"});
  EXPECT_EQ(report.err, "");
  EXPECT_EQ(report.exitStatus, 0);
  const std::vector<std::string> lines = linesOf(report.out);
  ASSERT_EQ(lines.size(), 10u) << report.out;
  EXPECT_EQ(lines[0], "curve files: N = 2000, T = 1");
  EXPECT_EQ(lines[2], kHeader);
  // Rows 3 to 5 of the output hold NDIM 2 to 4, so the NDIM is i - 1 and each row names its own
  // curve file.
  for (int i = 3; i <= 5; ++i) {
    const std::string ndim = std::to_string(i - 1);
    EXPECT_EQ(lines[i].substr(0, 6), "   " + ndim + "  ") << lines[i];
    EXPECT_NE(lines[i].find("  c" + ndim + ".dat: "), std::string::npos) << lines[i];
    // The estimate, column 49 on, is the Henon map's dimension.
    EXPECT_NEAR(std::strtod(lines[i].c_str() + 48, nullptr), 1.21, 0.06) << lines[i];
  }
  EXPECT_EQ(lines[7].rfind("convergence: ", 0), 0u) << lines[7];
  // Curve files carry no series, so no surrogates are made from them.
  EXPECT_EQ(lines[8], "surrogates: none");
  EXPECT_EQ(lines[9].rfind("verdict: ", 0), 0u) << lines[9];

  const std::string svg = readFile(dir / "curves.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find("<title>curve files: N = 2000, T = 1</title>"), std::string::npos);
}

TEST(ReportProgram, SeriesModeAnalysesASeriesEndToEnd) {
  TempDir dir;
  dir.write("henon.tms", seriesText(henonSeries(3000)));
  // The seed value sits at index 9 of this vector; the otherSeed case below replaces it there.
  const std::vector<std::string> args{"--series", "henon.tms", "--delay", "1", "--dims", "1..5", "--surrogates", "4",
                                      "--seed", "5", "--json"};
  const ProgramResult report = runReportProgram(dir, args);
  ASSERT_EQ(report.exitStatus, 0) << report.err;
  EXPECT_EQ(report.err, "");
  // One JSON object on one line.
  ASSERT_EQ(linesOf(report.out).size(), 1u) << report.out;
  EXPECT_EQ(report.out.front(), '{');
  EXPECT_NE(report.out.find("\"surrogates\":{\"kind\":\"iaaft\",\"count\":4,\"D\":["), std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("\"dimensions\":[{\"ndim\":1,"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\"converged\":true,\"D\":1.2"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("\"conclusion\":\"undetermined\""), std::string::npos) << report.out;
  // With delay 1 the Theiler window is also 1 here.
  EXPECT_NE(report.out.find("\"n\":3000,\"delay\":1,\"theiler\":1,"), std::string::npos) << report.out;

  // The seed fixes everything, the thread count nothing.
  std::vector<std::string> oneThread = args;
  oneThread.insert(oneThread.end(), {"--threads", "1"});
  // The thread count alone must leave the output byte for byte the same.
  EXPECT_EQ(runReportProgram(dir, oneThread).out, report.out);
  std::vector<std::string> otherSeed = args;
  // Index 9 is the value after --seed: 5 becomes 6, and the surrogates, and so the output, must
  // differ.
  otherSeed[9] = "6";
  EXPECT_NE(runReportProgram(dir, otherSeed).out, report.out);

  // --verbose names the counting kernel on standard error and changes no
  // number; a kernel forced through the environment counts the same.
  std::vector<std::string> verbose = args;
  verbose.push_back("--verbose");
  const ProgramResult measured = runReportProgram(dir, verbose);
  EXPECT_EQ(measured.out, report.out);
  EXPECT_EQ(measured.err.rfind("corrsum-report: kernel ", 0), 0u) << measured.err;
  // Timings where the processor has kernels to choose between (AVX-512
  // and AVX2); else the one contender, named (NEON on aarch64).
  EXPECT_TRUE(measured.err.find(", the fastest measured here (pairs per second: ") != std::string::npos ||
              measured.err.find(", the only contender on this processor") != std::string::npos)
      << measured.err;
  EXPECT_EQ(linesOf(measured.err).size(), 1u) << measured.err;
  // The variable is saved and restored so that later tests in this process see the environment
  // unchanged; the child program inherits it through setenv.
  const char* saved = std::getenv("CORRSUM_KERNEL");
  const std::string previous = saved != nullptr ? saved : "";
  ASSERT_EQ(setenv("CORRSUM_KERNEL", "scalar", 1), 0);
  const ProgramResult forced = runReportProgram(dir, verbose);
  if (saved != nullptr) {
    setenv("CORRSUM_KERNEL", previous.c_str(), 1);
  } else {
    unsetenv("CORRSUM_KERNEL");
  }
  EXPECT_EQ(forced.out, report.out);
  // A forced kernel is reported in one line, without timings or contenders.
  EXPECT_EQ(forced.err, "corrsum-report: kernel scalar, set by CORRSUM_KERNEL\n");

  // The table says the same in words, and the figure carries the title.
  const ProgramResult table = runReportProgram(dir, {"--series", "henon.tms", "--delay", "1", "--dims", "1..5",
                                              "--surrogates", "4", "--seed", "5", "--plot", "h.svg"});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  const std::vector<std::string> lines = linesOf(table.out);
  // Eighteen lines: the title, the dimension table, then one line each for scales, stationarity,
  // convergence, delay, cao, maximum likelihood, eckmann-ruelle, surrogates and the verdict.
  ASSERT_EQ(lines.size(), 18u) << table.out;
  EXPECT_EQ(lines[0], "henon.tms: N = 3000, T = 1");
  EXPECT_EQ(lines[9].rfind("scales: Theiler window 1;", 0), 0u)
      << lines[9];
  EXPECT_EQ(lines[10].rfind("stationarity: stationary as far as checked", 0), 0u) << lines[10];
  EXPECT_EQ(lines[11].rfind("convergence: converged: NDIM 2 to 5 give D = 1.2", 0), 0u) << lines[11];
  EXPECT_EQ(lines[12], "delay: T = 1, given");
  // Henon's map is embedded in two dimensions, and E2(1) is far from 1.
  EXPECT_EQ(lines[13].rfind("cao: suggested m = 2; deterministic (E2(1) = 0.0", 0), 0u) << lines[13];
  EXPECT_EQ(lines[14].rfind("maximum likelihood: NDIM 2 D = 1.", 0), 0u) << lines[14];
  EXPECT_NE(lines[14].find("; agrees with the slopes' D"), std::string::npos) << lines[14];
  EXPECT_EQ(lines[15].rfind("eckmann-ruelle: D = 1.2", 0), 0u) << lines[15];
  // 2 log10 3000 = 2 × 3.477 = 6.95, the bound that D is compared against.
  EXPECT_NE(lines[15].find(" is below the limit 2 log10 N = 6.95 of 3000 points"), std::string::npos) << lines[15];
  EXPECT_EQ(lines[16].rfind("surrogates: D of the data 1.2", 0), 0u) << lines[16];
  // Four surrogates cannot make a test at 5 %; Cao's E2 supports determinism.
  EXPECT_EQ(lines[17].rfind("verdict: undetermined: D = 1.2", 0), 0u) << lines[17];
  EXPECT_NE(lines[17].find("; Cao's E2 departs from 1 (0.02 at m = 1), a sign of determinism."), std::string::npos)
      << lines[17];
  const std::string svg = readFile(dir / "h.svg");
  EXPECT_NE(svg.find(">henon.tms: N = 3000, T = 1<"), std::string::npos);
}

TEST(ReportProgram, AnAutomaticDelayIsSaidAndAnalysedAsIfGiven) {
  TempDir dir;
  dir.write("henon.tms", seriesText(henonSeries(3000)));
  const std::vector<std::string> common{"--series", "henon.tms", "--dims", "1..4", "--surrogates", "0", "--json"};
  std::vector<std::string> automatic = common;
  automatic.insert(automatic.end(), {"--delay", "auto"});
  std::vector<std::string> given = common;
  given.insert(given.end(), {"--delay", "1"});
  const ProgramResult chosen = runReportProgram(dir, automatic);
  ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
  // The chosen delay and the reason for it go to standard error as one line, and the analysis runs
  // on.
  EXPECT_EQ(chosen.err,
            "corrsum-report: henon.tms: --delay auto: T = 1, the mutual information has no minimum up to 300; the "
            "autocorrelation falls below 1/e at 1\n");
  // The same analysis as with the delay given; only the delay's choice is
  // told apart, with the curve it was read from.
  nlohmann::ordered_json automaticJson = nlohmann::ordered_json::parse(chosen.out);
  nlohmann::ordered_json givenJson = nlohmann::ordered_json::parse(runReportProgram(dir, given).out);
  const nlohmann::ordered_json& choice = automaticJson["delay_choice"];
  EXPECT_EQ(choice["rule"], "autocorrelation");
  EXPECT_EQ(choice["max_delay"], 300);
  EXPECT_EQ(choice["boxes"], 16);
  // 301 values: the mutual information at each lag from 0 through max_delay 300.
  ASSERT_EQ(choice["information"].size(), 301u);
  // The information drops from lag 0 to lag 1, as a curve read for a minimum would.
  EXPECT_GT(choice["information"][0].get<double>(), choice["information"][1].get<double>());
  // For a given delay every field but "rule" is null, and the member is still present.
  EXPECT_EQ(givenJson["delay_choice"], nlohmann::ordered_json::parse(
                                           R"({"rule":"given","max_delay":null,"boxes":null,"information":null,)"
                                           R"("autocorrelation_lag":null,"reason":null})"));
  // With delay_choice removed from both, every other member, order included, must match.
  automaticJson.erase("delay_choice");
  givenJson.erase("delay_choice");
  EXPECT_EQ(automaticJson, givenJson);

  // A series that never decorrelates is refused, naming the reason.
  std::string walk;
  double x = 0.0;
  std::uint32_t state = 1;
  for (int i = 0; i < 3000; ++i) {
    // The top 24 bits of the state, divided by 2^24, give a step in [-0.5, 0.5); their sum wanders
    // without ever decorrelating.
    state = state * 1664525u + 1013904223u;  // a random walk of uniform steps
    x += static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    walk += std::to_string(x) + "\n";
  }
  dir.write("walk.tms", walk);
  // Index 1 is the series file name, so the same automatic arguments now read the walk.
  automatic[1] = "walk.tms";
  const ProgramResult refused = runReportProgram(dir, automatic);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  // rfind(prefix, 0) == 0 tests that the message starts with this text; what follows it is not
  // checked.
  EXPECT_EQ(refused.err.rfind("corrsum-report: walk.tms: --delay auto: the series does not decorrelate within 300 lags", 0),
            0u)
      << refused.err;
}

TEST(ReportProgram, HelpVersionAndCommandLineErrors) {
  TempDir dir;
  for (const char* flag : {"-h", "--help"}) {
    const ProgramResult help = runReportProgram(dir, {flag});
    EXPECT_EQ(help.exitStatus, 0) << flag;
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("--series"), std::string::npos) << help.out;
  }
  const ProgramResult version = runReportProgram(dir, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // CORRSUM_VERSION comes from the build, so the test follows whatever version it was built with.
  EXPECT_EQ(version.out, std::string("corrsum-report ") + CORRSUM_VERSION + "\n");

  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--colour", "red", "c1.dat"}, "corrsum-report: The following argument was not expected: --colour"},
      {{"--window", "x", "c1.dat"}, "corrsum-report: --window: "},
      {{"curve.dat"}, "corrsum-report: cannot tell the embedding dimension of curve.dat: its name holds no number; "
                      "give the dimensions with --dims"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = runReportProgram(dir, c.args);
    EXPECT_EQ(r.exitStatus, 2) << c.firstLine;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(c.firstLine, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Run with --help for more information."), std::string::npos) << r.err;
  }
}

TEST(ReportProgram, APlotNeverReplacesAFileUnlessForced) {
  TempDir dir;
  dir.write("c2.dat", curveFileFor(henonSeries(1000), 2));
  dir.write("old.svg", "precious");
  const ProgramResult refused = runReportProgram(dir, {"--plot", "old.svg", "c2.dat"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "corrsum-report: old.svg: exists; --plot replaces a file only with --force\n");
  EXPECT_EQ(readFile(dir / "old.svg"), "precious");

  const ProgramResult forced = runReportProgram(dir, {"--plot", "old.svg", "--force", "c2.dat"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_EQ(readFile(dir / "old.svg").rfind("<?xml", 0), 0u);
}

TEST(ReportProgram, BadSeriesFilesAreNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string err;
  };
  const Case cases[] = {
      {"a bad value", "1\n2\nx7\n", "corrsum-report: s.tms: line 3: malformed number: \"x7\"\n"},
      {"a quoted value", "1\n\n'a'\n", "corrsum-report: s.tms: line 3: a quoted string is not a number: \"'a'\"\n"},
      {"too short", "1\n2\n3\n",
       "corrsum-report: s.tms: 3 values are too few for NDIM 3 with T = 1 and a Theiler window of 1\n"},
      {"no spread", [] {
         std::string s;
         for (int i = 0; i < 2000; ++i) s += "1.5\n";
         return s;
       }(),
       "corrsum-report: s.tms: the series has no spread: all 2000 values are 1.5\n"},
      {"beyond the distance scale", [] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += i % 2 == 0 ? "3e38\n" : "-3e38\n";
         return s;
       }(),
       "corrsum-report: s.tms: the values run from -3e+38 to 3e+38: their differences overflow the distance scale "
       "(single precision)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("s.tms", c.bytes);
    const ProgramResult r = runReportProgram(dir, {"--series", "s.tms", "--delay", "1", "--dims", "1..3"});
    EXPECT_EQ(r.exitStatus, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
  TempDir dir;
  // A missing series file is status 1 with the system's error text, not a command-line refusal.
  const ProgramResult missing = runReportProgram(dir, {"--series", "none.tms", "--delay", "1", "--dims", "1..3"});
  EXPECT_EQ(missing.err, "corrsum-report: none.tms: cannot open: No such file or directory\n");
  EXPECT_EQ(missing.exitStatus, 1);
}

TEST(ReportProgram, BadInputGetsAClearMessageAndAFailingStatus) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> arguments;
    std::string err;
    int exitStatus;
  };
  const Case cases[] = {
      {"missing file", {}, {"c2.dat"}, "corrsum-report: c2.dat: cannot open: No such file or directory\n", 1},
      {"malformed row",
       {{"c2.dat", kGoodRow + "garbage\r\n"}},
       {"c2.dat"},
       "corrsum-report: c2.dat: line 2: malformed row: a row is 30 columns, this one is 7: \"garbage\"\n",
       1},
      {"empty curve",
       {{"c2.dat", ""}},
       {"c2.dat"},
       "corrsum-report: c2.dat: empty curve: the file holds no rows (its job counted no pairs)\n",
       1},
      {"a folder", {}, {"--dims", "1", "."}, "corrsum-report: .: cannot open: Is a directory\n", 1},
      {"every bad file named",
       {{"c1.dat", kGoodRow}, {"c3.dat", ""}},
       {"c1.dat", "c2.dat", "c3.dat"},
       "corrsum-report: c2.dat: cannot open: No such file or directory\n"
       "corrsum-report: c3.dat: empty curve: the file holds no rows (its job counted no pairs)\n",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    const ProgramResult report = runReportProgram(dir, c.arguments);
    EXPECT_EQ(report.out, "") << c.name;
    EXPECT_EQ(report.err, c.err) << c.name;
    EXPECT_EQ(report.exitStatus, c.exitStatus) << c.name;
  }
}

// Hostile inputs for the readers: each refused with one clear message and
// status 1 (2 for a command line), or, where a file is read after all, the
// count of values it gave. Nothing is ever analysed from part of a file.
TEST(ReportProgram, HostileInputsAreRefusedByName) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> arguments;
    std::string input;  // standard input
    std::string err;
    int exitStatus;
  };
  // "--series" comes last, so withSeries puts the file name given to it straight after that
  // option.
  const std::vector<std::string> series = {"--delay", "1", "--dims", "1..3", "--surrogates", "0", "--series"};
  const auto withSeries = [&](std::vector<std::string> more) {
    std::vector<std::string> all = series;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // A curve row with ln C below 0, used as the valid first row of a file and alone for the
  // --column case.
  const std::string row = " -0.6891631     -0.6931472    \r\n";
  const Case cases[] = {
      {"a byte-order mark is skipped", {{"s.tms", "\xEF\xBB\xBF" "1\n2\n3\n"}}, withSeries({"s.tms"}), "",
       "corrsum-report: s.tms: 3 values are too few for NDIM 3 with T = 1 and a Theiler window of 1\n", 1},
      {"standard input", {}, withSeries({"-"}), "1\r\n2\r\n",
       "corrsum-report: -: 2 values are too few for NDIM 3 with T = 1 and a Theiler window of 1\n", 1},
      {"a header is named", {{"s.tms", "# made by hand\nx(t)\n1\n2\n"}}, withSeries({"s.tms"}), "",
       "corrsum-report: s.tms: line 2 is a header: \"x(t)\"\n"
       "corrsum-report: s.tms: 2 values are too few for NDIM 3 with T = 1 and a Theiler window of 1\n", 1},
      {"a column by its header name", {{"s.tms", "t;x\n0;1\n1;2\n"}}, withSeries({"s.tms", "--column", "x"}), "",
       "corrsum-report: s.tms: line 1 is a header: \"t;x\"\n"
       "corrsum-report: s.tms: 2 values are too few for NDIM 3 with T = 1 and a Theiler window of 1\n", 1},
      {"columns without --column", {{"s.tms", "1\t2\n"}}, withSeries({"s.tms"}), "",
       "corrsum-report: s.tms: line 1: the line holds 2 fields; choose the series with --column: \"1\\t2\"\n", 1},
      {"a logical value", {{"s.tms", "1\n2\nF\n"}}, withSeries({"s.tms"}), "",
       "corrsum-report: s.tms: line 3: a logical value is not a number: \"F\"\n", 1},
      {"a repeat count", {{"s.tms", "1\n3*1.5\n"}}, withSeries({"s.tms"}), "",
       "corrsum-report: s.tms: line 2: a repeat count is not a number: \"3*1.5\"\n", 1},
      {"a folder", {}, withSeries({"."}), "", "corrsum-report: .: cannot open: Is a directory\n", 1},
      {"a device without end", {}, withSeries({"/dev/zero"}), "",
       "corrsum-report: /dev/zero: more than 256.0 MB of series text; that is more than the analysis can use "
       "(use a file, with --points)\n", 1},
      {"--column for curve files", {{"c2.dat", row}}, {"--column", "2", "c2.dat"}, "",
       "corrsum-report: --column needs --series\nRun with --help for more information.\n", 2},
      {"ln C above 0", {{"c2.dat", row + " -0.6852105      0.1000000    \r\n"}}, {"c2.dat"}, "",
       "corrsum-report: c2.dat: line 2: malformed row: ln C is above 0, C above 1: \" -0.6852105      0.1000000    \"\n",
       1},
      {"a curve from a device", {}, {"--dims", "2", "/dev/zero"}, "",
       "corrsum-report: /dev/zero: gives more than 64.0 MB; a curve file of corrsum is at most that\n", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    ProgramOptions options;
    options.executable = CORRSUM_REPORT_EXECUTABLE;
    options.arguments = c.arguments;
    // runCorrsum with options is used because it can feed standard input, which the "-" case
    // needs.
    const ProgramResult report = runCorrsum(c.input, dir.path(), options);
    EXPECT_EQ(report.out, "") << c.name;
    EXPECT_EQ(report.err, c.err) << c.name;
    EXPECT_EQ(report.exitStatus, c.exitStatus) << c.name;
  }
  // A curve file far beyond any corrsum writes, refused before it is read
  // (a sparse file: it costs no disk).
  TempDir dir;
  dir.write("c2.dat", "");
  // A sparse 70,000,000-byte file, shown as 70.0 MB and above the 64.0 MB cap.
  std::filesystem::resize_file(dir / "c2.dat", 70'000'000);
  const ProgramResult big = runReportProgram(dir, {"c2.dat"});
  EXPECT_EQ(big.err, "corrsum-report: c2.dat: is 70.0 MB; a curve file of corrsum is at most 64.0 MB\n");
  EXPECT_EQ(big.exitStatus, 1);
}

// Out of memory while reading: one line naming the file and its size, and
// status 1; never an abort and never an analysis of the part that fitted.
TEST(ReportProgram, MemoryShortWhileReadingEndsWithOneLine) {
  // The test needs the program to catch a failed allocation itself; a sanitizer's allocator kills
  // the process instead.
  if (!kAllocatorThrows) GTEST_SKIP() << "the sanitizer's allocator ends the process itself when memory runs out";
  if (!launcherWords().empty()) GTEST_SKIP() << "an emulator needs more address space than the limit";
  TempDir dir;
  std::string text;
  // 4000 lines of about 5005 bytes each, near 20 MB of text, so reading it cannot fit within the
  // limit set below; 97 distinct values keep the series spread out.
  for (int i = 0; i < 4000; ++i) text += std::to_string(i % 97) + ".25" + std::string(5000, ' ') + "\n";
  dir.write("s.tms", text);
  ProgramOptions options;
  options.executable = CORRSUM_REPORT_EXECUTABLE;
  options.arguments = {"--series", "s.tms", "--delay", "1", "--dims", "1..3", "--surrogates", "0"};
  // 20 << 20 = 20,971,520 bytes of address space for the child.
  options.addressSpaceLimit = 20 << 20;
  const ProgramResult report = runCorrsum("", dir.path(), options);
  EXPECT_EQ(report.out, "");
  EXPECT_EQ(report.err, "corrsum-report: not enough memory to read s.tms (20.0 MB)\n");
  EXPECT_EQ(report.exitStatus, 1);
}

TEST(ReportProgram, TheEmptyCurveOfAJobWithoutPairs) {
  // Two values in dimension 1: one complete vector takes part, no pair.
  TempDir dir;
  dir.write("s.tms", "0\n1\n");
  // corrsum itself writes the empty c1.dat that is read next.
  ASSERT_EQ(runCorrsum("s.tms\n2\n1\n0\n1\n1\nc1.dat\n", dir.path()).exitStatus, 0);
  ASSERT_EQ(readFile(dir / "c1.dat"), "");
  const ProgramResult report = runReportProgram(dir, {"c1.dat"});
  EXPECT_EQ(report.err, "corrsum-report: c1.dat: empty curve: the file holds no rows (its job counted no pairs)\n");
  EXPECT_EQ(report.exitStatus, 1);
}

TEST(ReportProgram, AFigureThatCannotBeWrittenFailsAfterTheTable) {
  TempDir dir;
  dir.write("c2.dat", curveFileFor(henonSeries(1000), 2));
  // The folder does not exist, so the figure fails only after the table is printed; a failed write
  // is status 1, not the 2 of a refusal.
  const ProgramResult report = runReportProgram(dir, {"--plot", "no-such-folder/f.svg", "c2.dat"});
  EXPECT_NE(report.out.find(kHeader), std::string::npos);
  EXPECT_EQ(report.err, "corrsum-report: no-such-folder/f.svg: cannot write the figure: No such file or directory\n");
  EXPECT_EQ(report.exitStatus, 1);
}

}  // namespace
}  // namespace corrsum::testing

namespace corrsum::testing {
namespace {

// --max-scale counts the pairs only up to a distance and says so in the
// title and the JSON; a scale above every distance the analysis reads
// changes no number; a bad scale, or one given to curve files, is refused
// by name.
TEST(ReportProgram, AMaximumScaleIsStatedAndChangesNothingAboveWhatIsRead) {
  TempDir dir;
  dir.write("henon.tms", seriesText(henonSeries(3000)));
  const std::vector<std::string> args{"--series", "henon.tms", "--delay", "1", "--dims", "1..5",
                                      "--surrogates", "4", "--json"};
  const ProgramResult whole = runReportProgram(dir, args);
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  std::vector<std::string> wide = args;
  // 100 is taken to lie above every distance the analysis reads, so only the max_scale member may
  // differ.
  wide.insert(wide.end(), {"--max-scale", "100"});
  const ProgramResult counted = runReportProgram(dir, wide);
  ASSERT_EQ(counted.exitStatus, 0) << counted.err;
  EXPECT_NE(counted.out.find("\"theiler\":1,\"max_scale\":100.0,"), std::string::npos) << counted.out;
  std::string withoutMember = counted.out;
  // Removing the member and the comma after it must give the run without --max-scale byte for
  // byte.
  withoutMember.erase(withoutMember.find("\"max_scale\":100.0,"), std::string("\"max_scale\":100.0,").size());
  EXPECT_EQ(withoutMember, whole.out);

  const ProgramResult table = runReportProgram(dir, {"--series", "henon.tms", "--delay", "1", "--dims", "1..5",
                                                     "--surrogates", "0", "--max-scale", "0.5"});
  ASSERT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_EQ(linesOf(table.out).front(), "henon.tms: N = 3000, T = 1, pairs counted up to r = 0.5");

  // Zero, negative, not-a-number, infinite and non-numeric scales are all command-line refusals
  // with status 2.
  for (const char* bad : {"0", "-1", "nan", "inf", "x"}) {
    const ProgramResult refused =
        runReportProgram(dir, {"--series", "henon.tms", "--delay", "1", "--dims", "2", "--max-scale", bad});
    EXPECT_EQ(refused.exitStatus, 2) << bad;
    EXPECT_NE(refused.err.find("--max-scale"), std::string::npos) << bad << ": " << refused.err;
  }
  // An empty c2.dat would fail with status 1 if it were read, so status 2 shows that --max-scale
  // is refused before any curve file is opened.
  dir.write("c2.dat", "");
  const ProgramResult curveMode = runReportProgram(dir, {"--max-scale", "0.5", "c2.dat"});
  EXPECT_EQ(curveMode.exitStatus, 2);
  EXPECT_NE(curveMode.err.find("--max-scale needs --series"), std::string::npos) << curveMode.err;
}

}  // namespace
}  // namespace corrsum::report
