// Several columns of one file in one run: which columns --column selects,
// the figures' names, and the built program on a small file of three
// channels (the Henon map, white noise and a constant).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/channels.h"
#include "tests/program_run.h"
#include "tests/reference_systems.h"
#include "tests/report_curve_maker.h"

namespace corrsum::testing {
namespace {

using report::ChannelName;

// Splits on '\n' only, so a final newline adds no empty last element, while a '\r' before it stays
// in the line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Turns a choice into one string that a single EXPECT_EQ can compare: the refusal text after
// "error: ", or each chosen channel as name@column, space-separated, in the order chosen.
std::string describe(const report::ChannelChoice& choice) {
  if (!choice) return "error: " + choice.why();
  std::string out;
  for (const ChannelName& c : *choice) out += (out.empty() ? "" : " ") + c.name + "@" + std::to_string(c.column);
  return out;
}

TEST(ChannelChoice, AllListsNamesAndRefusals) {
  // The same three columns, named by a header and bare; for the bare file "all" uses the column
  // numbers as names, so the second case expects "1@1 2@2 3@3".
  const report::SeriesColumns named{{"time", "Fz", "Cz"}, 3};
  const report::SeriesColumns bare{{}, 3};
  struct Case {
    const char* column;
    const report::SeriesColumns* columns;
    std::string expected;
  };
  // Channels keep the order of the list ("3,Fz" gives Cz before Fz). A name and a number for the
  // same column is a duplicate. Names need a header. Counting starts at 1. An empty item, even a
  // trailing one, is refused.
  const Case cases[] = {
      {"all", &named, "time@1 Fz@2 Cz@3"},
      {"all", &bare, "1@1 2@2 3@3"},
      {"3,Fz", &named, "Cz@3 Fz@2"},
      {"2,3", &bare, "2@2 3@3"},
      {"Fz,2", &named, "error: --column Fz,2: column 2 (Fz) is selected twice"},
      {"Fz,Pz", &named, "error: --column Fz,Pz: the header names no column \"Pz\""},
      {"Fz,Cz", &bare, "error: --column Fz,Cz: \"Fz\" names a column, but the file has no header"},
      {"1,4", &named, "error: --column 1,4: no column 4: the file has 3"},
      {"0,1", &named, "error: --column 0,1: columns are counted from 1"},
      {"1,,2", &named, "error: --column 1,,2: an empty item; give columns such as 2,5,7 or Fz,Cz"},
      {"1,", &named, "error: --column 1,: an empty item; give columns such as 2,5,7 or Fz,Cz"},
  };
  // Streaming c.column names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(describe(report::chooseChannels(c.column, *c.columns)), c.expected) << c.column;
  // A file without any line of values has no columns, so even "all" is refused.
  EXPECT_EQ(describe(report::chooseChannels("all", report::SeriesColumns{})),
            "error: --column all: the file holds no line of values");

  // Only "all" or a comma list counts as a choice of several channels; a single column, by number
  // or by name, does not.
  EXPECT_TRUE(report::selectsChannels("all"));
  EXPECT_TRUE(report::selectsChannels("2,5"));
  EXPECT_FALSE(report::selectsChannels("2"));
  EXPECT_FALSE(report::selectsChannels("Fz"));
}

TEST(ChannelChoice, ColumnsOfAText) {
  const report::SeriesColumns header = report::seriesColumns("# run 7\n\n\"time\" x;y\n0 1 2\n");
  EXPECT_EQ(header.names, (std::vector<std::string>{"time", "x", "y"}));
  EXPECT_EQ(header.count, 3u);
  // With no header line the names stay empty, but the first value line, comma-separated, still
  // gives the count of 4.
  const report::SeriesColumns bare = report::seriesColumns("# no header\n1.5,2,3,4\n");
  EXPECT_TRUE(bare.names.empty());
  EXPECT_EQ(bare.count, 4u);
  EXPECT_EQ(report::seriesColumns("# only a comment\n").count, 0u);
}

TEST(ChannelFigureNames, SafeForFilesAndDistinctIgnoringCase) {
  // Each name is checked against the expected list. '/' becomes '_'. "fz" clashes with "Fz"
  // ignoring case and gets its column number, giving fz-3. ".." becomes "_.". "Overview" would
  // clash with the overview figure. An empty name becomes column6. Each of the two UTF-8 bytes of
  // é and the space becomes '_'. "fz-3", already taken by column 3, becomes fz-3-8.
  const std::vector<ChannelName> channels{{"Fz", 1},       {"F/z", 2}, {"fz", 3},   {"..", 4},
                                          {"Overview", 5}, {"", 6},    {"é x", 7}, {"fz-3", 8}};
  EXPECT_EQ(report::channelFigureNames(channels),
            (std::vector<std::string>{"Fz", "F_z", "fz-3", "_.", "Overview-5", "column6", "___x", "fz-3-8"}));
}

// Three channels of 1000 values: the Henon map's x, white noise and a
// constant, under a header.
std::string threeChannels(const std::string& noiseFault = "") {
  // The noise column has values spread out but no structure, and the flat column has no spread at
  // all, so the flat column is the one expected to fail.
  const std::vector<float> henon = henonSeries(1000);
  const std::vector<float> noise = whiteNoise(1000);
  std::string text = "henon noise flat\n";
  for (std::size_t i = 0; i < henon.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%.8f %.8f 1.5\n", static_cast<double>(henon[i]), static_cast<double>(noise[i]));
    text += i == 500 && !noiseFault.empty() ? std::to_string(henon[i]) + " " + noiseFault + " 1.5\n" : line;
  }
  return text;
}

// Three dimensions and two surrogates keep each run short; every run in this file appends them
// after its own arguments.
const std::vector<std::string> kSettings{"--delay", "1", "--dims", "1..3", "--surrogates", "2"};

std::vector<std::string> withSettings(std::vector<std::string> arguments) {
  arguments.insert(arguments.end(), kSettings.begin(), kSettings.end());
  return arguments;
}

TEST(ReportChannels, SummaryTableWithTheFailedChannelNamedAndStatus3) {
  TempDir dir;
  dir.write("eeg.txt", threeChannels());
  const ProgramResult run = runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", "all"}));
  // One failed channel gives this status, yet the others are still analysed and reported.
  EXPECT_EQ(run.exitStatus, report::kExitChannelFailed);
  EXPECT_EQ(run.err, "corrsum-report: eeg.txt: column flat: the series has no spread: all 1000 values are 1.5\n");
  const std::vector<std::string> lines = linesOf(run.out);
  // The summary takes 9 lines: a title, a column header, one row per channel, then one conclusion
  // line each for henon and noise; flat gets none.
  ASSERT_GE(lines.size(), 9u) << run.out;
  EXPECT_EQ(lines[0], "eeg.txt: 3 channels, 1 not analysed");
  EXPECT_EQ(lines[2], "channel          N     T      W       D     +-    TT D      p  conclusion");
  EXPECT_EQ(lines[3].rfind("henon         1000     1      1   1.", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("  0.333  undetermined"), std::string::npos) << lines[3];  // 2 surrogates: p = 1/3
  // The noise row shows dashes where D would stand, so no dimension was estimated for it.
  EXPECT_EQ(lines[4].rfind("noise         1000     1      1       -      -       -", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5], "flat             -     -      -       -      -       -      -  failed: the series has no spread: "
                      "all 1000 values are 1.5");
  EXPECT_EQ(lines[7].rfind("henon: undetermined: ", 0), 0u) << lines[7];
  EXPECT_EQ(lines[8].rfind("noise: ", 0), 0u) << lines[8];
  EXPECT_EQ(lines.size(), 9u);

  // Every channel analysed: status 0, and the rows in the order given.
  const ProgramResult two = runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", "2,henon"}));
  EXPECT_EQ(two.exitStatus, 0) << two.err;
  EXPECT_EQ(two.err, "");
  const std::vector<std::string> rows = linesOf(two.out);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "eeg.txt: 2 channels");
  // With "2,henon" the rows follow the list, noise before henon, not the file's column order.
  EXPECT_EQ(rows[3].substr(0, 5), "noise");
  EXPECT_EQ(rows[4].substr(0, 5), "henon");
}

TEST(ReportChannels, JsonLinesHoldEachChannelsOwnReport) {
  TempDir dir;
  dir.write("eeg.txt", threeChannels());
  const ProgramResult run = runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", "all", "--json"}));
  EXPECT_EQ(run.exitStatus, report::kExitChannelFailed);
  const std::vector<std::string> lines = linesOf(run.out);
  // One JSON object per line, one line per channel, in column order.
  ASSERT_EQ(lines.size(), 3u) << run.out;
  for (int column = 1; column <= 2; ++column) {
    // The very object of a run on that column alone, after "channel".
    const ProgramResult alone =
        runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", std::to_string(column), "--json"}));
    ASSERT_EQ(alone.exitStatus, 0) << alone.err;
    const std::string name = column == 1 ? "henon" : "noise";
    // The run on one column alone prints "{...}\n". substr(1, size - 2) drops the opening '{' and
    // the newline but keeps the closing '}', so prefixing "{\"channel\":...," gives the same
    // object with the channel first.
    EXPECT_EQ(lines[column - 1], "{\"channel\":\"" + name + "\"," + alone.out.substr(1, alone.out.size() - 2));
  }
  // A failed channel's object holds only its name and the error.
  EXPECT_EQ(lines[2], "{\"channel\":\"flat\",\"error\":\"the series has no spread: all 1000 values are 1.5\"}");
}

TEST(ReportChannels, AnUnreadableValueFailsItsChannelAloneAndABadListNothingAtAll) {
  TempDir dir;
  dir.write("eeg.txt", threeChannels("x7"));
  const ProgramResult run = runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", "henon,noise"}));
  EXPECT_EQ(run.exitStatus, report::kExitChannelFailed);
  EXPECT_EQ(run.err, "corrsum-report: eeg.txt: column noise: line 502: malformed number: \"x7\"\n");
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3].substr(0, 5), "henon");
  EXPECT_NE(lines[4].find("failed: line 502: malformed number: \"x7\""), std::string::npos) << lines[4];

  const ProgramResult bad = runReportProgram(dir, withSettings({"--series", "eeg.txt", "--column", "henon,Pz"}));
  // An unknown name in the list fails the whole run before any channel is read: status 1 and
  // nothing on standard output.
  EXPECT_EQ(bad.exitStatus, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "corrsum-report: eeg.txt: --column henon,Pz: the header names no column \"Pz\"\n");
}

TEST(ReportChannels, PlotFolderGetsAFigurePerChannelAndTheOverviewUnderTheFileRules) {
  TempDir dir;
  dir.write("eeg.txt", threeChannels());
  const std::vector<std::string> args = withSettings({"--series", "eeg.txt", "--column", "all", "--plot", "figs/"});
  const ProgramResult run = runReportProgram(dir, args);
  EXPECT_EQ(run.exitStatus, report::kExitChannelFailed) << run.err;
  // One figure per analysed channel plus overview.svg; flat failed and gets none.
  for (const char* name : {"henon.svg", "noise.svg", "overview.svg"}) {
    const std::string svg = readFile(dir / "figs" / name);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u) << name;
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "figs" / "flat.svg"));
  // The figure's title names the file and the channel in brackets.
  EXPECT_NE(readFile(dir / "figs" / "henon.svg").find("<title>eeg.txt [henon]: N = 1000, T = 1</title>"),
            std::string::npos);

  // Figures that exist are replaced only with --force, and nothing is
  // counted first.
  const ProgramResult again = runReportProgram(dir, args);
  // Status 2 with empty output: the existing figure is refused before any counting starts.
  EXPECT_EQ(again.exitStatus, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "corrsum-report: figs/henon.svg: exists; --plot replaces a file only with --force\n");
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  EXPECT_EQ(runReportProgram(dir, forced).exitStatus, report::kExitChannelFailed);

  const struct {
    std::vector<std::string> extra;
    std::string err;
  } refusals[] = {
      {{"--plot", "one.svg"},
       "corrsum-report: one.svg: --plot with several columns needs a folder, a name ending in /\n"},
      {{"--stp", "stp.svg"}, "corrsum-report: --stp draws one series; with --column all give one column for it\n"},
  };
  for (const auto& r : refusals) {
    std::vector<std::string> a = withSettings({"--series", "eeg.txt", "--column", "all"});
    a.insert(a.end(), r.extra.begin(), r.extra.end());
    const ProgramResult refused = runReportProgram(dir, a);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.err, r.err + "Run with --help for more information.\n");
  }
}

}  // namespace
}  // namespace corrsum::testing
