// Whole lines as name fields, and how they share the console input with the
// free-format answers.
#include "textio/line_reader.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "textio/list_reader.h"

namespace corrsum {
namespace {

// Fills the text with blanks to the full name-field length, the form a short line takes once
// stored.
std::string padded(std::string text) {
  text.resize(kNameFieldLength, ' ');
  return text;
}

TEST(LineReader, TakesTheFirst64BytesOfExactlyOneRecordUnchanged) {
  struct Case {
    std::string text;
    std::string field;
  };
  const std::string seventy = std::string(60, 'n') + "0123456789";
  // Blanks, tabs, commas, quotes and slashes are kept as they stand, and the seventy-byte line
  // shows the field takes only the first 64 bytes. CR LF is removed as a line end, but a carriage
  // return inside the line stays, and a last line without any line end is still read.
  const std::vector<Case> cases = {
      {"  data.txt  \n", padded("  data.txt  ")},
      {seventy + "\n", seventy.substr(0, 64)},
      {"\n", padded("")},
      {"   \t  \nnext\n", padded("   \t  ")},  // a blank line is a line, not skipped
      {"a,b 'c\"\t/\n", padded("a,b 'c\"\t/")},
      {"name\r\n", padded("name")},
      {"name", padded("name")},
      {"a\rb\n", padded("a\rb")},
  };
  for (const Case& c : cases) {
    // Each case gets its own source and reader, so nothing carries over between cases.
    RecordSource source = RecordSource::fromText(c.text);
    LineReader reader(source, -4, "CONIN$");
    NameField field;
    EXPECT_EQ(reader.readLine(field).status, ReadStatus::value);
    EXPECT_EQ(std::string(field.view()), c.field) << ::testing::PrintToString(c.text);
  }
}

TEST(LineReader, AnAnswerLeavesTheRestOfItsLineToNobody) {
  // "2 out.dat": the dimension is 2, and the name comes from the next line.
  RecordSource source = RecordSource::fromText("2 out.dat\nc2.dat\n");
  // Both readers share one source. After the answer 2 the rest of its record, out.dat, is dropped,
  // so the line reader starts on the next record and reads c2.dat.
  ListReader numbers(source, -4, "CONIN$");
  LineReader lines(source, -4, "CONIN$");
  std::int32_t dimension = 0;
  EXPECT_EQ(numbers.readIntegerValue(dimension).status, ReadStatus::value);
  NameField field;
  EXPECT_EQ(lines.readLine(field).status, ReadStatus::value);
  EXPECT_EQ(dimension, 2);
  EXPECT_EQ(std::string(field.view()), padded("c2.dat"));
}

TEST(LineReader, EndOfInputAndRefusedReadsComeBackWithTheFieldUntouched) {
  const NameField before = NameField::fromLine("kept");
  // An empty source and a record starting with the 0x1A byte both count as end of input, whether
  // or not a line end follows that byte.
  for (const std::string text : {"", "\x1a\n", "\x1a"}) {
    RecordSource source = RecordSource::fromText(text);
    LineReader reader(source, -4, "CONIN$");
    NameField field = before;
    EXPECT_EQ(reader.readLine(field).status, ReadStatus::endOfInput) << ::testing::PrintToString(text);
    EXPECT_EQ(field.view(), before.view());
  }
  // The descriptor is for a directory, so the read fails with EISDIR. readLine passes that error
  // back as readError and leaves the field as it was.
  RecordSource source = RecordSource::forConsole(::open("/", O_RDONLY | O_DIRECTORY));
  LineReader reader(source, -4, "CONIN$");
  NameField field = before;
  const ReadResult refused = reader.readLine(field);
  EXPECT_EQ(refused.status, ReadStatus::readError);
  EXPECT_EQ(refused.systemError, EISDIR);
  EXPECT_EQ(field.view(), before.view());
}

}  // namespace
}  // namespace corrsum
