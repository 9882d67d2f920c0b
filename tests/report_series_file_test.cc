// The series file of the series mode: corrsum's own value syntax, and a bad
// value named by its line.
#include "report/series_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corrsum::report {
namespace {

// Only the first value of each line is read, and it may use free-format spellings: 1-2 is 1e-2,
// and 2.5d-1 is 0.25. A lone comma or slash is a null value read as 0. A 0x1A byte ends the
// series, and the limit caps how many values are kept.
TEST(ReportSeriesFile, ReadsTheValuesCorrsumReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<long long> limit;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"one a line, CR LF too", "1.5\r\n-2\n3e1\n", std::nullopt, {1.5f, -2.0f, 30.0f}},
      {"blank lines passed over, rest of a line ignored", "1.0 9.0\n\n  \t\n2.0 x\n", std::nullopt, {1.0f, 2.0f}},
      {"free-format spellings", "1-2\n2.5d-1\n.5\n", std::nullopt, {0.01f, 0.25f, 0.5f}},
      {"a null value is 0", "4\n,\n/\n", std::nullopt, {4.0f, 0.0f, 0.0f}},
      {"0x1A ends the series", "1\n\x1a\n2\n", std::nullopt, {1.0f}},
      {"the limit", "1\n2\n3\n", 2, {1.0f, 2.0f}},
      {"no last line end", "7\n8", std::nullopt, {7.0f, 8.0f}},
      {"empty", "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const SeriesReadResult r = readSeries(c.bytes, c.limit);
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.fault;
    EXPECT_EQ(r.values, c.values) << c.name;
  }
}

TEST(ReportSeriesFile, ABadValueIsNamedByItsLine) {
  struct Case {
    std::string bytes;
    int line;
    std::string fault;
  };
  const Case cases[] = {
      {"1\n\nabc\n", 3, "malformed number: \"abc\""},
      {"1\n1.0e39\n", 2, "the number is beyond the single-precision range: \"1.0e39\""},
      {"'x'\n", 1, "a quoted string is not a number: \"'x'\""},
      {"1\n1.2.3\n", 2, "malformed number: \"1.2.3\""},
  };
  for (const Case& c : cases) {
    const SeriesReadResult r = readSeries(c.bytes);
    EXPECT_EQ(r.faultLine, c.line) << c.bytes;
    EXPECT_EQ(r.fault, c.fault) << c.bytes;
  }
}

}  // namespace
}  // namespace corrsum::report
