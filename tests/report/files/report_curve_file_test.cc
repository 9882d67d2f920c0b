// Reading curve files: the field syntax, the repeated rows of doubled bins,
// and the rows that stop the reading.
#include "report/files/curve_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>

#include "tests/report_curve_maker.h"

namespace corrsum::report {
namespace {

// Each case gives the field text and the double it must parse to: fixed and exponent forms, blanks
// on either side, and the largest finite and smallest subnormal float values.
TEST(ReportCurveFile, FieldTextsGiveTheirValues) {
  struct Case {
    const char* field;
    double value;
  };
  const Case cases[] = {
      {" -0.6891631    ", -0.6891631},     {"  0.0000000E+00", 0.0},
      {"  5.0000001E-02", 5.0000001e-02}, {" -9.9999997E-06", -9.9999997e-06},
      {"   1234567.    ", 1234567.0},     {"  3.4028235E+38", 3.4028235e+38},
      {"  1.4012985E-45", 1.4012985e-45}, {"   -11.51293    ", -11.51293},
      {"-5.0024374E-04 ", -5.0024374e-04},
  };
  for (const Case& c : cases) {
    const std::optional<double> v = parseCurveField(c.field);
    ASSERT_TRUE(v.has_value()) << '"' << c.field << '"';
    // EXPECT_EQ rather than EXPECT_NEAR: the parse must give exactly the double that the literal
    // in the case gives, not merely a close one.
    EXPECT_EQ(*v, c.value) << '"' << c.field << '"';
  }
  // Only the capitalised spellings Infinity and -Infinity parse, to the infinities; whether a row
  // may carry them is decided by readCurve, whose malformed-row cases refuse them as not finite.
  EXPECT_EQ(parseCurveField(" Infinity      "), HUGE_VAL);
  EXPECT_EQ(parseCurveField(" -Infinity     "), -HUGE_VAL);
  // NaN compares unequal to itself, so only its presence and isnan are checked.
  const std::optional<double> nan = parseCurveField(" NaN           ");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Refused: an all-blank field, two numbers in one field, a plus sign, a decimal comma, hex,
// lower-case inf, nan and infinity, an exponent without digits, a bare minus, a leading dot, a
// tab, and an exponent beyond the double range, which gives no value rather than infinity.
TEST(ReportCurveFile, FieldTextsThatAreNoNumber) {
  for (const char* field : {"               ", "  1.0  2.0     ", "  +1.000000    ", "  1,500000     ",
                            "  0x10         ", "  inf          ", "  nan          ", "  1.0E         ",
                            "  1.0E+        ", "  -            ", "  .5           ", "  1.0\t        ",
                            "  infinity     ", "  1.0E+99999   "}) {
    EXPECT_FALSE(parseCurveField(field).has_value()) << '"' << field << '"';
  }
}

// Rows equal to the one before are kept once, so five rows give three points, in file order.
TEST(ReportCurveFile, RepeatedRowsAreKeptOnce) {
  const CurveReadResult r = readCurve(
      " -0.6891631     -0.6931472    \r\n"
      " -0.6891631     -0.6931472    \r\n"
      " -0.6852105      0.0000000E+00\r\n"
      " -5.0024374E-04  0.0000000E+00\r\n"
      " -5.0024374E-04  0.0000000E+00\r\n");
  // The fault is streamed so that a failing ok() shows its reason.
  ASSERT_TRUE(r.ok()) << r.fault;
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.points[0].lnR, -0.6891631);
  EXPECT_EQ(r.points[0].lnC, -0.6931472);
  EXPECT_EQ(r.points[2].lnR, -5.0024374e-04);
}

TEST(ReportCurveFile, BareLineFeedsAndAMissingLastLineEndAreRead) {
  const CurveReadResult r = readCurve(" -0.6891631      0.0000000E+00\n -0.6852105      0.0000000E+00");
  ASSERT_TRUE(r.ok()) << r.fault;
  EXPECT_EQ(r.points.size(), 2u);
  // An empty text is a valid curve with no points, not a fault.
  EXPECT_TRUE(readCurve("").ok());
  EXPECT_TRUE(readCurve("").points.empty());
}

TEST(ReportCurveFile, TheProgramsOwnRowsReadBack) {
  // One pair at squared distance 0.25: 163 rows from bin 252000 to 999000,
  // of which the doubled bins 300000, 500000 and 600000 repeat.
  const CurveReadResult r = readCurve(testing::curveFileFor({0.0f, 0.5f, 1.0f}, 1));
  ASSERT_TRUE(r.ok()) << r.fault;
  // 163 rows less the 3 repeats gives 160 points, and every row has ln C = 0, that is C = 1.
  ASSERT_EQ(r.points.size(), 160u);
  EXPECT_EQ(r.points.front().lnR, -0.6891631);
  EXPECT_EQ(r.points.back().lnR, -5.0024374e-04);
  for (const CurvePoint& p : r.points) EXPECT_EQ(p.lnC, 0.0);
}

// Each case holds the bytes, the 1-based line where reading stops and a part of the reason. A row
// is 30 columns, so a lone CR counts into the length (31) and is quoted escaped, as are control
// bytes; a quote longer than 60 characters is cut with "...". Equal ln r also stops the reading,
// as do ln C above 0, a falling ln C and values that are not finite.
TEST(ReportCurveFile, MalformedRowsStopTheReadingWithLineAndReason) {
  const std::string good = " -0.6891631      0.0000000E+00\r\n";
  struct Case {
    std::string bytes;
    int line;
    std::string fault;
  };
  const Case cases[] = {
      {good + " -0.6852105   0.0000000E+00\r\n", 2,
       "a row is 30 columns, this one is 27: \" -0.6852105   0.0000000E+00\""},
      {good + " -0.6852105      0.0000000E+00 \r\n", 2, "a row is 30 columns, this one is 31"},
      {good + "\r\n" + good, 2, "a row is 30 columns, this one is 0: \"\""},
      {" -0.6891631      0.0000000E+00\r", 1, "this one is 31: \" -0.6891631      0.0000000E+00\\r\""},
      {good + " -0.6852105      0.000000OE+00\r\n", 2,
       "ln C (columns 16-30) is not a number: \"  0.000000OE+00\""},
      {"Enter INPUT FileName (----.TM)\r\n", 1, "ln r (columns 1-15) is not a number: \"Enter INPUT Fil\""},
      {good + " -0.6900000      0.0000000E+00\r\n", 2,
       "ln r does not increase: \" -0.6900000    \" follows \" -0.6891631    \""},
      {good + " -0.6891631     -0.6931472    \r\n", 2, "ln r does not increase"},
      {" -0.6891631      0.0000001E+00\r\n", 1, "ln C is above 0, C above 1: \" -0.6891631      0.0000001E+00\""},
      {" -0.6891631     -0.6931472    \r\n -0.6852105     -0.6931473    \r\n", 2,
       "ln C falls as ln r rises: \" -0.6852105     -0.6931473    \""},
      {" -Infinity       0.0000000E+00\r\n", 1, "ln r (columns 1-15) is not finite: \" -Infinity       0.0000000E+00\""},
      {good + " -0.6852105      NaN          \r\n", 2, "ln C (columns 16-30) is not finite"},
      {good + " -0.6852105      0.0000000E+00\x01\t\r\n", 2, "this one is 32: \" -0.6852105      0.0000000E+00\\x01\\t\""},
      {good + std::string(70, 'x') + "\n", 2, "this one is 70: \"" + std::string(60, 'x') + "\"..."},
  };
  for (const Case& c : cases) {
    const CurveReadResult r = readCurve(c.bytes);
    EXPECT_FALSE(r.ok()) << c.bytes;
    EXPECT_EQ(r.faultLine, c.line) << c.bytes;
    // find rather than equality: a case names only the part of the message it is about, often
    // leaving out the quoted row.
    EXPECT_NE(r.fault.find(c.fault), std::string::npos) << r.fault;
  }
}

// The kind of a failure comes back beside its message, so that a caller
// (the Python module) can tell a refused open from a file that is no curve.
TEST(ReportCurveFile, TheFailuresKindTellsRefusalsFromBadFiles) {
  // An open that fails gives Kind::system with the errno beside the message, which is the path,
  // "cannot open" and the system's text for the error.
  const CurveFile missing = readCurveFile("/nonexistent/c1.dat");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().kind, Failed::Kind::system);
  EXPECT_EQ(missing.failure().systemError, ENOENT);
  EXPECT_EQ(missing.why(), "/nonexistent/c1.dat: cannot open: No such file or directory");
  // /dev/zero never ends; the reading stops at the 64 MB cap and reports Kind::invalid, not a
  // system error.
  const CurveFile endless = readCurveFile("/dev/zero");
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.failure().kind, Failed::Kind::invalid);
  EXPECT_EQ(endless.why(), "/dev/zero: gives more than 64.0 MB; a curve file of corrsum is at most that");
}

}  // namespace
}  // namespace corrsum::report
