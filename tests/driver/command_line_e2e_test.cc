// The command line as a user meets it: the two words that answer without a
// run, and every other command line running the dialogue untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "tests/program_run.h"

namespace corrsum::testing {
namespace {

// A whole run: one dimension of a three-value series into c1.dat.
constexpr std::string_view kAnswers = "s.tms\n3\n1\n0\n1\n1\nc1.dat\n";

// Writes the three-value series and feeds kAnswers, so any command line that falls through to the
// dialogue ends with c1.dat in `dir`. The write-failure test passes /dev/full as `stdoutPath`.
ProgramResult runWith(const std::vector<std::string>& arguments, const TempDir& dir,
                      const std::string& stdoutPath = "") {
  dir.write("s.tms", "0\n0.5\n1\n");
  ProgramOptions options;
  options.arguments = arguments;
  options.stdoutPath = stdoutPath;
  return runCorrsum(kAnswers, dir.path(), options);
}

// The version the build states in the top CMakeLists.txt.
std::string projectVersion() {
  // A missing file or a `project(corrsum VERSION ...)` line that does not match gives "". The
  // caller asserts the result is non-empty, so the test cannot end up expecting "corrsum \n".
  std::ifstream in(std::string(CORRSUM_SOURCE_DIR) + "/CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(R"(project\(corrsum\s+VERSION\s+([0-9.]+))"))) return "";
  return match[1];
}

TEST(CommandLine, HelpAndVersionAnswerWithoutReadingTheDialogue) {
  const std::string version = projectVersion();
  ASSERT_FALSE(version.empty());
  const struct {
    const char* argument;
    std::string out;
  } cases[] = {
      {"--help", std::string(kUsageText)},
      {"--version", "corrsum " + version + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    const ProgramResult result = runWith({c.argument}, dir);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "c1.dat")) << "the answers were read";
  }
}

// The run without arguments is the reference: its console, its exit status and its curve bytes.
TEST(CommandLine, EveryOtherCommandLineRunsTheDialogueAsWithoutArguments) {
  TempDir plainDir;
  const ProgramResult plain = runWith({}, plainDir);
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  const std::string curve = readFile(plainDir / "c1.dat");
  // If the reference curve were empty, every comparison below could pass without any run doing
  // work.
  ASSERT_FALSE(curve.empty());

  // These are near misses of the two words: extra arguments in either order, both words together,
  // short forms, other case, a trailing '=', surrounding blanks, a longer word, an empty argument
  // and a series name.
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help", "extra"}, {"extra", "--help"}, {"--version", "--help"}, {"--help", ""},
      {"-h"},              {"-V"},              {"help"},                {"--HELP"},
      {"--help="},         {" --help"},         {"--help "},             {"--versions"},
      {""},                {"henon.tms"},
  };
  for (const auto& arguments : commandLines) {
    std::string shown;
    // Each argument is bracketed so that empty and blank-padded arguments can be told apart in the
    // trace.
    for (const std::string& a : arguments) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    TempDir dir;
    const ProgramResult result = runWith(arguments, dir);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_EQ(result.err, plain.err);
    EXPECT_EQ(result.exitStatus, plain.exitStatus);
    // The same curve bytes show that the dialogue read every answer just as it did without
    // arguments.
    EXPECT_EQ(readFile(dir / "c1.dat"), curve);
  }
}

// On /dev/full every write fails for lack of space. The answer must then exit 1 with its report on
// standard error rather than exit 0 with nothing shown.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFailsWithAReason) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    TempDir dir;
    const ProgramResult result = runWith({argument}, dir, "/dev/full");
    EXPECT_EQ(result.err, "corrsum: cannot write to standard output\n");
    EXPECT_EQ(result.exitStatus, 1);
  }
}

}  // namespace
}  // namespace corrsum::testing
