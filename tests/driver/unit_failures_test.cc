// The reports that end the console program's run when a read, an open, a
// write or a close of one of its units is refused.
#include "driver/unit_failures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/report_pattern.h"

namespace corrsum {
namespace {

using corrsum::testing::startsWithText;

TEST(UnitFailuresDeathTest, AFailedAnswerEndsTheRunWithItsReport) {
  struct Case {
    std::string text;
    int number;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"abc\n", 59, "corrsum: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\r\n"},
      {"2147483648\n", 64, "corrsum: severe (64): input conversion error, unit -4, file CONIN$\r\n"},
      {"'12'\n", 64, "corrsum: severe (64): input conversion error, unit -4, file CONIN$\r\n"},
      {"\n\n", 24, "corrsum: severe (24): end-of-file during read, unit -4, file CONIN$\r\n"},
      {"\x1a\n7\n", 24, "corrsum: severe (24): end-of-file during read, unit -4, file CONIN$\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          RecordSource source = RecordSource::fromText(c.text);
          ListReader reader(source, -4, "CONIN$");
          std::int32_t target = 0;
          readAnswer(reader, target);
          std::_Exit(100);  // not reached when the run ends
        },
        ::testing::ExitedWithCode(c.number), startsWithText(c.report))
        << ::testing::PrintToString(c.text);
  }
}

TEST(UnitFailuresDeathTest, AFailedSeriesValueNamesTheSeriesFile) {
  EXPECT_EXIT(
      {
        RecordSource source = RecordSource::fromText("1.0\nx\n");
        ListReader reader(source, 7, "/data/s.tms");
        float target = 0.0f;
        readSeriesValue(reader, target);
        readSeriesValue(reader, target);
        std::_Exit(100);
      },
      ::testing::ExitedWithCode(59),
      startsWithText("corrsum: severe (59): list-directed I/O syntax error, unit 7, file /data/s.tms\r\n"));
}

TEST(UnitFailuresDeathTest, ARefusedReadCarriesTheSystemText) {
  EXPECT_EXIT(
      {
        RecordSource source = RecordSource::forConsole(::open("/", O_RDONLY | O_DIRECTORY));
        ListReader reader(source, -4, "CONIN$");
        std::int32_t target = 0;
        readAnswer(reader, target);
        std::_Exit(100);
      },
      ::testing::ExitedWithCode(39),
      startsWithText("corrsum: Is a directory\r\ncorrsum: severe (39): error during read, unit -4, file CONIN$\r\n"));
}

// Caps the address space a little above what the process holds, so that a
// record without end runs out of memory quickly.
void limitMemoryToCurrentPlus(std::size_t bytes) {
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const auto current = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
  const rlimit limit{current + bytes, current + bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST(UnitFailuresDeathTest, ARecordThatCannotBeHeldIsTooLong) {
  if (!testing::kAllocatorThrows)
    GTEST_SKIP() << "the sanitizer's operator new ends the process when memory runs out instead of throwing "
                    "std::bad_alloc";
  // qemu-user does not pass an address-space limit on to the host: the
  // record without end would grow until the host's memory runs out.
  if (testing::kUnderEmulator) GTEST_SKIP() << "the emulator does not apply an address-space limit";
  EXPECT_EXIT(
      {
        limitMemoryToCurrentPlus(std::size_t{256} << 20);
        RecordSource source = RecordSource::forFile(::open("/dev/zero", O_RDONLY));  // no line feed, ever
        ListReader reader(source, 7, "/data/s.tms");
        float target = 0.0f;
        readSeriesValue(reader, target);
        std::_Exit(100);
      },
      ::testing::ExitedWithCode(22),
      startsWithText("corrsum: severe (22): input record too long, unit 7, file /data/s.tms\r\n"));
}

}  // namespace
}  // namespace corrsum
