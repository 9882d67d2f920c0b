// FailureCode layout and the catalog texts of every failure the program can
// reach.
#include "failure/failure_code.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace corrsum {
namespace {

TEST(FailureCode, SeverityInTopBitsNumberInLowBits) {
  EXPECT_EQ(failures::fileNotFound.value(), 3221225501u);
  EXPECT_EQ(failures::fileNotFound.number(), 29);
  EXPECT_EQ(failures::fileNotFound.severity(), Severity::severe);
  EXPECT_EQ(failures::consoleEvent.value(), 0x80000000u + 200u);
  EXPECT_EQ(failures::consoleEvent.severity(), Severity::error);
  EXPECT_EQ((FailureCode{Severity::info, 0xFFFF}.value()), 0x4000FFFFu);
  // The low eight bits, which the platform keeps, are the number.
  EXPECT_EQ(failures::syntaxError.value() & 0xFFu, 59u);
}

struct ExpectedEntry {
  FailureCode code;
  std::uint32_t value;
  const char* text;
};

// The texts a report must show, written out here rather than taken from the
// catalog: the first group are the catalog's own, the second the program's
// refusals of input its tables or scale cannot take.
const ExpectedEntry kExpected[] = {
    {failures::permissionDenied, 3221225481u, "permission to access file denied, unit %d, file %s\r\n"},
    {failures::cannotOverwrite, 3221225482u, "cannot overwrite existing file, unit %d, file %s\r\n"},
    {failures::recordTooLong, 3221225494u, "input record too long, unit %d, file %s\r\n"},
    {failures::endOfFileDuringRead, 3221225496u, "end-of-file during read, unit %d, file %s\r\n"},
    {failures::closeError, 3221225500u, "CLOSE error, unit %d, file %s\r\n"},
    {failures::fileNotFound, 3221225501u, "file not found, unit %d, file %s\r\n"},
    {failures::openFailure, 3221225502u, "open failure, unit %d, file %s\r\n"},
    {failures::errorDuringWrite, 3221225510u, "error during write, unit %d, file %s\r\n"},
    {failures::errorDuringRead, 3221225511u, "error during read, unit %d, file %s\r\n"},
    {failures::insufficientMemory, 3221225513u, "insufficient virtual memory\r\n"},
    {failures::noSuchDevice, 3221225514u, "no such device, unit %d, file %s\r\n"},
    {failures::fileNameSpecification, 3221225515u, "file name specification error, unit %d, file %s\r\n"},
    {failures::syntaxError, 3221225531u, "list-directed I/O syntax error, unit %d, file %s\r\n"},
    {failures::conversionError, 3221225536u, "input conversion error, unit %d, file %s\r\n"},
    {failures::consoleEvent, 2147483848u, "program aborting due to %s event\r\n"},

    {failures::decorrelationTimeOutOfRange, 3221225643u,
     "decorrelation time T=%d is out of range, allowed are 1 to 2147483647\r\n"},
    {failures::dimensionOutOfRange, 3221225644u,
     "embedding dimension NDIM=%d is out of range, allowed are 1 to 2147483647\r\n"},
    {failures::pointCountOutOfRange, 3221225645u, "number of points %d is out of range, allowed are at most %s\r\n"},
    {failures::seriesWithoutSpread, 3221225646u,
     "the series has no spread, no distance bin can be formed, unit %d, file %s\r\n"},
};

TEST(FailureCatalog, HoldsExactlyTheReachableEntriesWithTheirTexts) {
  for (const ExpectedEntry& entry : kExpected) {
    SCOPED_TRACE(entry.code.number());
    EXPECT_EQ(entry.code.value(), entry.value);
    EXPECT_EQ(catalogText(entry.code), entry.text);
  }
  // Nothing beyond them: an entry no failure can reach is dead text.
  EXPECT_EQ(std::size(kFailureCatalog), std::size(kExpected));
}

TEST(FailureCatalog, UnknownNumberHasNoText) { EXPECT_TRUE(catalogText(FailureCode{Severity::severe, 1}).empty()); }

TEST(FailureCatalog, SeverityWords) {
  EXPECT_EQ(severityWord(Severity::info), "info");
  EXPECT_EQ(severityWord(Severity::error), "error");
  EXPECT_EQ(severityWord(Severity::severe), "severe");
}

}  // namespace
}  // namespace corrsum
