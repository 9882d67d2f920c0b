// The series file of the series mode: comments, a header, columns, plain
// decimal values converted as corrsum converts them, and every bad line
// named with its text.
#include "report/files/series_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/number_token.h"

namespace corrsum::report {
namespace {

// Comments start with #, blank lines are passed over, and byte 0x1A ends the series, dropping what
// follows. The first option is a count of values to read and the second a column, by number or by
// header name. headerLine is the header's 1-based line, counting comments and blank lines, as in
// the case where it is 3.
TEST(ReportSeriesFile, ReadsTheValuesOfFilesAsResearchersKeepThem) {
  struct Case {
    const char* name;
    std::string bytes;
    SeriesReadOptions options;
    std::vector<float> values;
    // 0 means no header, so cases without one leave it out.
    int headerLine = 0;
  };
  // Blanks, tabs, commas and semicolons all separate fields, and an empty field between two commas
  // still takes a column's place, so column 3 of "1,,3" is 3.
  const Case cases[] = {
      {"one a line, CR LF too", "1.5\r\n-2\n3e1\n", {}, {1.5f, -2.0f, 30.0f}},
      {"blank lines and comments passed over", "# x(t)\n1.0\n\n  \t\n  # later\n2.0\n", {}, {1.0f, 2.0f}},
      {"plain spellings", "+.5\n7.\n-1E-1\n", {}, {0.5f, 7.0f, -0.1f}},
      {"0x1A ends the series", "1\n\x1a\n2\n", {}, {1.0f}},
      {"the limit", "1\n2\n3\n", {2, ""}, {1.0f, 2.0f}},
      {"no last line end", "7\n8", {}, {7.0f, 8.0f}},
      {"empty", "", {}, {}},
      {"a header", "x\n1\n2\n", {}, {1.0f, 2.0f}, 1},
      {"a header after comments", "# run 7\n\ntime x\n0 1.5\n1 2.5\n", {std::nullopt, "x"}, {1.5f, 2.5f}, 3},
      {"quoted header names", "\"t\",\"x\"\n0,4\n1,5\n", {std::nullopt, "x"}, {4.0f, 5.0f}, 1},
      {"column by number, blanks and tabs", "0 \t 4 9\n1\t5 9\n", {std::nullopt, "2"}, {4.0f, 5.0f}},
      {"commas and semicolons", "0, 4;9\n1 ,5 ; 9\n", {std::nullopt, "3"}, {9.0f, 9.0f}},
      {"an empty field keeps its place", "1,,3\n", {std::nullopt, "3"}, {3.0f}},
  };
  for (const Case& c : cases) {
    const SeriesReadResult r = readSeries(c.bytes, c.options);
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.fault;
    EXPECT_EQ(r.values, c.values) << c.name;
    EXPECT_EQ(r.headerLine, c.headerLine) << c.name;
  }
}

// Vector equality of floats: each value must be exactly the float that convertReal, corrsum's own
// conversion, gives for the same text, including a subnormal (1e-45) and a text with more digits
// than a float holds.
TEST(ReportSeriesFile, APlainValueIsTheValueCorrsumReads) {
  for (const char* text : {"0.1", "-3.4028235e38", "1.0e-50", "123456789", "2.7182818284590452353602874", "1e-45"}) {
    const SeriesReadResult r = readSeries(std::string(text) + "\n");
    ASSERT_TRUE(r.ok()) << text << ": " << r.fault;
    const RealConversion console = convertReal(text);
    ASSERT_EQ(console.status, ConversionStatus::converted);
    EXPECT_EQ(r.values, std::vector<float>{console.value}) << text;
  }
}

// The fault text is compared whole. A line number of -1 marks a fault of the options that belongs
// to no line. Without a column, a line with more than one field is refused, as is a header line
// with several names.
TEST(ReportSeriesFile, ABadLineIsNamedWithItsText) {
  struct Case {
    std::string bytes;
    SeriesReadOptions options;
    int line;
    std::string fault;
  };
  // Seventy digits then an x: malformed, with the quote cut to its first 60 characters and "...".
  const std::string seventy(70, '7');
  const Case cases[] = {
      {"1\n\nabc\n", {}, 3, "malformed number: \"abc\""},
      {"1\n1.0e39\n", {}, 2, "the number is beyond the single-precision range: \"1.0e39\""},
      {"1\n'x'\n", {}, 2, "a quoted string is not a number: \"'x'\""},
      {"1\n1.2.3\n", {}, 2, "malformed number: \"1.2.3\""},
      {"1\nT\n", {}, 2, "a logical value is not a number: \"T\""},
      {"1\n.false.\n", {}, 2, "a logical value is not a number: \".false.\""},
      {"1\n3*1.5\n", {}, 2, "a repeat count is not a number: \"3*1.5\""},
      {"1\n1/2\n", {}, 2, "a slash is not a number: \"1/2\""},
      {"1\n1-2\n", {}, 2, "not a plain decimal number: \"1-2\""},
      {"1\n2.5d-1\n", {}, 2, "not a plain decimal number: \"2.5d-1\""},
      {"1\n2\x01\n", {}, 2, "malformed number: \"2\\x01\""},
      {"1\n" + seventy + "x\n", {}, 2, "malformed number: \"" + seventy.substr(0, 60) + "\"..."},
      {"1\n2 3\n", {}, 2, "the line holds 2 fields; choose the series with --column: \"2 3\""},
      {"t,x,y\n0,1,2\n", {}, 2, "the line holds 3 fields; choose the series with --column: \"0,1,2\""},
      {"0 1\n0\n", {std::nullopt, "2"}, 2, "no column 2, the line has 1: \"0\""},
      {"0,,1\n", {std::nullopt, "2"}, 1, "an empty field is not a number: \"\""},
      {"t x\n0 1\n", {std::nullopt, "y"}, 1, "the header names no column \"y\": \"t x\""},
      {"0 1\n", {std::nullopt, "y"}, 1, "--column \"y\" names a column, but the file has no header"},
      {"1\n", {std::nullopt, "0"}, -1, "--column 0: columns are counted from 1"},
  };
  // Both the line and the exact text must match, so any change to a message's wording fails here.
  for (const Case& c : cases) {
    const SeriesReadResult r = readSeries(c.bytes, c.options);
    EXPECT_EQ(r.faultLine, c.line) << c.bytes;
    EXPECT_EQ(r.fault, c.fault) << c.bytes;
  }
}

}  // namespace
}  // namespace corrsum::report
