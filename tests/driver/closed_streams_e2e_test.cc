// The program started with a standard stream closed, as a cron line, a
// supervisor or `2>&-` can leave it. Whatever the run opens must not land
// on descriptor 0, 1 or 2: the series file is never written, a curve file
// holds only rows, and a closed stream fails exactly as it always has.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "textio/file_connection.h"
#include "textio/name_field.h"

namespace corrsum::testing {
namespace {

constexpr const char* kDialogue =
    "  Enter INPUT FileName (----.TMS)\r\n"
    "  Enter the number of points in the INPUT File\r\n"
    "  Enter the Decorrelation Time T=?\r\n"
    "  Extend the dynamic range (1-YES 0-NO) ?\r\n"
    "  1-YES is recommended for very small numbers\r\n"
    "  Enter the NUMBER of Embed.-Dimens. to be used\r\n"
    "  Enter the            1-th Embeding dimension ?\r\n"
    "  Enter the            1-th OUTPUT FileName (----.dat)\r\n";

// With the error stream closed, the report of a failure has nowhere to go.
// It used to go into the file that took descriptor 2: the series file
// (failing while it is read) or the curve file (failing while it is open).
TEST(ClosedErrorStream, FailureReportsReachNoFile) {
  struct Case {
    const char* what;
    const char* series;
    int exitStatus;
    bool curveCreated;
  };
  const Case cases[] = {
      {"a malformed series value, while the series file is open", "1\nabc\n", 59, false},
      {"a series without spread, while the curve file is open", "1\n1\n1\n", 174, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("s.tms", c.series);
    ProgramOptions options;
    options.closedStandardStreams = {STDERR_FILENO};
    const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\nc1.dat\n", dir.path(), options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_TRUE(result.out.starts_with(kDialogue)) << result.out;
    EXPECT_EQ(readFile(dir / "s.tms"), c.series) << "the series file is never written";
    EXPECT_EQ(std::filesystem::exists(dir / "c1.dat"), c.curveCreated);
    if (c.curveCreated) {
      EXPECT_EQ(readFile(dir / "c1.dat"), "") << "a curve file holds only rows";
    }
  }
}

// A closed input or output stream is refused as before, with its own report
// and the system's text for a closed descriptor; reserving the descriptor
// must not turn it into an empty input (failure 24) or a silent sink (a run
// that goes on without a console).
TEST(ClosedConsoleStream, FailsAsAClosedDescriptor) {
  struct Case {
    int closed;
    const char* out;
    const char* report;
    int exitStatus;
  };
  const Case cases[] = {
      {STDIN_FILENO, "  Enter INPUT FileName (----.TMS)\r\n",
       "corrsum: Bad file descriptor\r\ncorrsum: severe (39): error during read, unit -4, file CONIN$\r\n", 39},
      {STDOUT_FILENO, "",
       "corrsum: Bad file descriptor\r\ncorrsum: severe (38): error during write, unit -1, file CONOUT$\r\n", 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closed);
    TempDir dir;
    dir.write("s.tms", "0\n0.5\n1\n");
    ProgramOptions options;
    options.closedStandardStreams = {c.closed};
    const ProgramResult result = runCorrsum("s.tms\n3\n1\n0\n1\n1\nc1.dat\n", dir.path(), options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, c.out);
    ASSERT_TRUE(result.err.starts_with(c.report)) << result.err;
    EXPECT_EQ(tracebackBlockFault(std::string_view(result.err).substr(std::string_view(c.report).size()), "corrsum"),
              "");
    EXPECT_FALSE(std::filesystem::exists(dir / "c1.dat"));
  }
}

// Where /dev/null cannot be had to hold a closed descriptor, the connection
// itself keeps the series and curve files off 0, 1 and 2.
TEST(ClosedErrorStream, ConnectionsAvoidStandardDescriptorsOnTheirOwn) {
  TempDir dir;
  dir.write("s.tms", "1\n");
  const ProgramResult result = runInChild([&] {
    ::close(STDIN_FILENO);
    ::close(STDERR_FILENO);
    const OpenResult series = openExisting(NameField::fromLine((dir / "s.tms").string()));
    const OpenResult curve = createNew(NameField::fromLine((dir / "c.dat").string()));
    if (!series.connection || !curve.connection) std::_Exit(2);
    std::_Exit(series.connection->fd() > STDERR_FILENO && curve.connection->fd() > STDERR_FILENO ? 0 : 1);
  });
  EXPECT_EQ(result.exitStatus, 0);
}

}  // namespace
}  // namespace corrsum::testing
