// Free-format values: what the first byte of an answer or a series line
// makes of it, the value stored and the reason a read stops.
#include "textio/list_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>


namespace corrsum {
namespace {

// A target's value before the read, to show that it was left alone.
constexpr std::int32_t kUntouched = 12345;
constexpr float kUntouchedReal = 0.5f;

// Only the text and status are required. The value defaults to kUntouched and the cause to none,
// so a case that leaves them out also checks that the target was not written.
struct IntegerCase {
  std::string text;  // the bytes of the source
  ReadStatus status;
  std::int32_t value = kUntouched;
  ReadCause cause = ReadCause::none;
};

// Each case gets a fresh source and reader, and the printed text labels any failure.
void expectIntegerReads(const std::vector<IntegerCase>& cases) {
  for (const IntegerCase& c : cases) {
    RecordSource source = RecordSource::fromText(c.text);
    ListReader reader(source, -4, "CONIN$");
    std::int32_t target = kUntouched;
    const ReadResult result = reader.readIntegerValue(target);
    const std::string shown = ::testing::PrintToString(c.text);
    EXPECT_EQ(result.status, c.status) << shown;
    EXPECT_EQ(result.cause, c.cause) << shown;
    EXPECT_EQ(target, c.value) << shown;
  }
}

TEST(ListReaderInteger, ValuesAndWhatIsSkippedBeforeThem) {
  // A value ends at a blank, comma, slash or closing parenthesis, and the rest of its record is
  // dropped. Real forms are truncated toward zero and keep their low 32 bits, so 3.7 gives 3 and
  // 2.5E9 gives 2500000000 - 4294967296 = -1794967296.
  expectIntegerReads({
      {"  42  \n", ReadStatus::value, 42},
      {"42 17\n", ReadStatus::value, 42},
      {"42,17\n", ReadStatus::value, 42},
      {"\t-7\t\n", ReadStatus::value, -7},
      {"\n   \n\t\n 5\n", ReadStatus::value, 5},  // blank records are passed over
      {"5 abc\n", ReadStatus::value, 5},          // the rest of the record is not examined
      {"5)\n", ReadStatus::value, 5},
      {"+3", ReadStatus::value, 3},
      {"-2147483648\n", ReadStatus::value, INT32_MIN},
      {"3.7\n", ReadStatus::value, 3},
      {"-3.7\n", ReadStatus::value, -3},
      {"1E3\n", ReadStatus::value, 1000},
      {"2.5E9\n", ReadStatus::value, -1794967296},
      {"7\r\n", ReadStatus::value, 7},
  });
}

TEST(ListReaderInteger, TruthValuesCountOnlyTheirFirstLetter) {
  // True is stored as -1 and false as 0. An optional leading point is allowed, and only the letter
  // after it decides, so fred reads as false.
  expectIntegerReads({
      {"T\n", ReadStatus::value, -1},
      {"true\n", ReadStatus::value, -1},
      {".TRUE.\n", ReadStatus::value, -1},
      {"t,5\n", ReadStatus::value, -1},
      {"F\n", ReadStatus::value, 0},
      {"fred\n", ReadStatus::value, 0},
      {".f\n", ReadStatus::value, 0},
      {"Tx9*)\n", ReadStatus::value, -1},  // nothing after the letter is checked
  });
}

TEST(ListReaderInteger, NullValuesLeaveTheTarget) {
  // A comma or slash before any value is a null value. So is a repeat count followed by a blank,
  // tab, comma, slash or line end. In each case the target keeps kUntouched.
  expectIntegerReads({
      {",\n", ReadStatus::nullValue},
      {"/\n", ReadStatus::nullValue},
      {"  ,5\n", ReadStatus::nullValue},
      {"3*\n", ReadStatus::nullValue},
      {"3* 9\n", ReadStatus::nullValue},
      {"3*\t9\n", ReadStatus::nullValue},
      {"3*,9\n", ReadStatus::nullValue},
      {"3*/\n", ReadStatus::nullValue},
  });
}

TEST(ListReaderInteger, RepeatCountThenOneValue) {
  // The count before the star must be a whole number in integer form, but its size is never
  // checked. A count in real form or with an inner sign, like 1-2, is a conversion error, while a
  // count that is no number at all fails syntax first.
  expectIntegerReads({
      {"3*7\n", ReadStatus::value, 7},
      {"3*T\n", ReadStatus::value, -1},
      {"99999999999999999999*4\n", ReadStatus::value, 4},  // the count's size does not matter
      {"3*2.5\n", ReadStatus::value, 2},
      {"2*'x'\n", ReadStatus::conversionError, kUntouched, ReadCause::quotedString},
      {"3*abc\n", ReadStatus::syntaxError, kUntouched, ReadCause::numberSyntax},
      {"3**\n", ReadStatus::syntaxError, kUntouched, ReadCause::repeatWithoutCount},
      {"2.5*7\n", ReadStatus::conversionError, kUntouched, ReadCause::repeatCountNotInteger},
      {"1-2*7\n", ReadStatus::conversionError, kUntouched, ReadCause::repeatCountNotInteger},
      {"abc*7\n", ReadStatus::syntaxError, kUntouched, ReadCause::numberSyntax},
  });
}

TEST(ListReaderInteger, SyntaxErrors) {
  constexpr auto syntax = ReadStatus::syntaxError;
  // Almost every case reports numberSyntax. The exceptions are a leading star, which reports
  // repeatWithoutCount, and an opening parenthesis, which reports parenthesis. In 7\r\r\n only one
  // carriage return before the line feed belongs to the line end. The byte-order mark is not
  // skipped here.
  expectIntegerReads({
      {"abc\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"1.2.3\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"--1\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"E5\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"+\n", syntax, kUntouched, ReadCause::numberSyntax},
      {".\n", syntax, kUntouched, ReadCause::numberSyntax},
      {".x\n", syntax, kUntouched, ReadCause::numberSyntax},
      {")\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"7\r\r\n", syntax, kUntouched, ReadCause::numberSyntax},  // a carriage return inside the record
      {"\xEF\xBB\xBF" "7\n", syntax, kUntouched, ReadCause::numberSyntax},
      {"*7\n", syntax, kUntouched, ReadCause::repeatWithoutCount},
      {"*\n", syntax, kUntouched, ReadCause::repeatWithoutCount},
      {"(1,2)\n", syntax, kUntouched, ReadCause::parenthesis},
      {"(\n", syntax, kUntouched, ReadCause::parenthesis},
  });
}

TEST(ListReaderInteger, ConversionErrors) {
  constexpr auto conversion = ReadStatus::conversionError;
  // Integers outside the signed 32-bit range, an inner sign in integer form and bytes after an
  // exponent are conversion errors. A quoted string given for an integer target is a conversion
  // error too, not a syntax error.
  expectIntegerReads({
      {"2147483648\n", conversion, kUntouched, ReadCause::numberConversion},
      {"-2147483649\n", conversion, kUntouched, ReadCause::numberConversion},
      {"1+2\n", conversion, kUntouched, ReadCause::numberConversion},
      {"1E5.5\n", conversion, kUntouched, ReadCause::numberConversion},
      {"1e309\n", conversion, kUntouched, ReadCause::numberConversion},
      {"'12'\n", conversion, kUntouched, ReadCause::quotedString},
      {"\"12\"\n", conversion, kUntouched, ReadCause::quotedString},
  });
}

TEST(ListReaderInteger, EndOfInput) {
  // Blank records are passed over to the end of the source. The 0x1A byte at the start of a record
  // ends input even when records follow it. An unclosed quote runs to the end of the source.
  expectIntegerReads({
      {"", ReadStatus::endOfInput},
      {"\n \t\n\n", ReadStatus::endOfInput},
      {"\x1a\n5\n", ReadStatus::endOfInput},
      {"\n\x1a\r\n5\n", ReadStatus::endOfInput},
      {"'never closed\nstill open\n", ReadStatus::endOfInput},  // not a wait
  });
}

TEST(ListReaderInteger, ConversionReasonsAreKept) {
  // Each read starts on the next record, so the four reads take the four records in turn. The
  // result carries the detailed conversion or syntax reason beside its status.
  RecordSource source = RecordSource::fromText("2147483648\n1+2\n1E5.5\n1.2.3\n");
  ListReader reader(source, -4, "CONIN$");
  std::int32_t target = 0;
  EXPECT_EQ(reader.readIntegerValue(target).conversion, ConversionStatus::outOfRange);
  EXPECT_EQ(reader.readIntegerValue(target).conversion, ConversionStatus::innerSign);
  EXPECT_EQ(reader.readIntegerValue(target).conversion, ConversionStatus::bytesAfterExponent);
  EXPECT_EQ(reader.readIntegerValue(target).syntax, TokenSyntax::secondPoint);
}

TEST(ListReaderSequence, EachReadStartsOnAFreshRecord) {
  // 42 is taken and 17 dropped with its record, and the two blank records are passed over. Then 8
  // is taken and 9 dropped, the null 3* leaves 8 in place, and 2 is taken while out.dat is
  // dropped. Nothing is left for the fifth read.
  RecordSource source = RecordSource::fromText("42 17\n\n  \n8,9\n3*\n2 out.dat\n");
  ListReader reader(source, -4, "CONIN$");
  std::int32_t target = 0;
  for (const std::int32_t expected : {42, 8, 8, 2}) {
    const ReadResult result = reader.readIntegerValue(target);
    EXPECT_TRUE(result.status == ReadStatus::value || result.status == ReadStatus::nullValue);
    EXPECT_EQ(target, expected);
  }
  EXPECT_EQ(reader.readIntegerValue(target).status, ReadStatus::endOfInput);
}

TEST(ListReaderSequence, QuotedStringsRunOverRecordsWithDoubledQuotes) {
  // The string is  a' 5<line end>7  : the doubled quote does not close it,
  // and the next read begins after the record that did.
  RecordSource source = RecordSource::fromText("'a'' 5\n7'\n\"it\"\"s\" 3\n9\n");
  ListReader reader(source, -4, "CONIN$");
  std::int32_t target = 0;
  EXPECT_EQ(reader.readIntegerValue(target).cause, ReadCause::quotedString);
  EXPECT_EQ(reader.readIntegerValue(target).cause, ReadCause::quotedString);
  // The 3 after the second string is dropped with its record, so the third read reaches 9.
  EXPECT_EQ(reader.readIntegerValue(target).status, ReadStatus::value);
  EXPECT_EQ(target, 9);
}

TEST(ListReaderSequence, QuotedStringsLongerThanTheLimitAreSyntaxErrors) {
  struct Case {
    std::string text;
    ReadCause cause;
  };
  // Exactly kQuotedStringLimit characters between the quotes is the plain quotedString conversion
  // error; one more is longQuotedString, a syntax error. A doubled quote counts once, so limit - 2
  // x's, the doubled quote and one x make exactly the limit. In the last pair, limit - 49
  // characters, a line end and 49 more make the limit, and 50 more make one over.
  const std::string limit(kQuotedStringLimit, 'x');
  const std::vector<Case> cases = {
      {"'" + limit + "'", ReadCause::quotedString},
      {"'" + limit + "x'", ReadCause::longQuotedString},
      {"'" + limit.substr(2) + "''x'", ReadCause::quotedString},  // '' is one character
      {"'" + limit + "'''", ReadCause::longQuotedString},
      {"\"" + limit.substr(49) + "\n" + limit.substr(0, 49) + "\"", ReadCause::quotedString},  // line ends not counted
      {"\"" + limit.substr(49) + "\n" + limit.substr(0, 50) + "\"", ReadCause::longQuotedString},
  };
  for (const Case& c : cases) {
    RecordSource source = RecordSource::fromText(c.text);
    ListReader reader(source, -4, "CONIN$");
    std::int32_t target = 0;
    const ReadResult result = reader.readIntegerValue(target);
    // The size is printed instead of the text, which is too long to be useful in a message.
    EXPECT_EQ(result.cause, c.cause) << c.text.size();
    EXPECT_EQ(result.status, c.cause == ReadCause::quotedString ? ReadStatus::conversionError
                                                                 : ReadStatus::syntaxError);
  }
}

struct RealCase {
  std::string text;
  ReadStatus status;
  // Defaults to kUntouchedReal, so a case that leaves it out checks that the target was not
  // written.
  float value = kUntouchedReal;
};

TEST(ListReaderReal, SeriesLines) {
  // A sign after the significand starts an exponent, so 1-2 is 0.01 and 1.0+2 is 100, and d works
  // as e does. True and false give -1.0 and 0.0. 1.0e-50 underflows to zero and is accepted, while
  // 1.0e39 and 3.4028236e38 lie above the float range and are refused.
  const std::vector<RealCase> cases = {
      {"1-2\n", ReadStatus::value, static_cast<float>(0.01)},
      {"1.0+2\n", ReadStatus::value, 100.0f},
      {"2.5d-1\n", ReadStatus::value, 0.25f},
      {"7\n", ReadStatus::value, 7.0f},
      {"  -1.5e3 2.0\n", ReadStatus::value, -1500.0f},
      {"3.4028235e38\n", ReadStatus::value, FLT_MAX},
      {"1.0e-50\n", ReadStatus::value, 0.0f},
      {"T\n", ReadStatus::value, -1.0f},
      {"F\n", ReadStatus::value, 0.0f},
      {"2*1.5\n", ReadStatus::value, 1.5f},
      {",\n", ReadStatus::nullValue},
      {"/\n", ReadStatus::nullValue},
      {"1.0e39\n", ReadStatus::conversionError},
      {"3.4028236e38\n", ReadStatus::conversionError},
      {"'1.0'\n", ReadStatus::conversionError},
      {"1.0x\n", ReadStatus::syntaxError},
      {"\n\n", ReadStatus::endOfInput},
  };
  for (const RealCase& c : cases) {
    RecordSource source = RecordSource::fromText(c.text);
    ListReader reader(source, 7, "/data/s.tms");
    float target = kUntouchedReal;
    EXPECT_EQ(reader.readRealValue(target).status, c.status) << ::testing::PrintToString(c.text);
    // Compared by bits, so a zero of the wrong sign or a neighbour one unit away shows.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(target), std::bit_cast<std::uint32_t>(c.value))
        << ::testing::PrintToString(c.text) << " gave " << target;
  }
}

// Only endOfInput stops the loop. A null value leaves the target alone, so the loop pushes the
// previous value again, as the 1, 1, 1, 2 case shows.
TEST(ListReaderReal, TheSeriesEndsAtTheEndOfInputOrTheMark) {
  struct Case {
    std::string text;
    std::vector<float> values;  // each read until the reader gives the end of input
  };
  const std::vector<Case> cases = {
      {"1.0 2.0\n\n3.0\n\n\n", {1.0f, 3.0f}},
      {"4.0\n5.0", {4.0f, 5.0f}},
      {"1\n\x1a\n2\n", {1.0f}},
      {"1\n,\n/\n2\n", {1.0f, 1.0f, 1.0f, 2.0f}},  // a null value counts as a value read
      {"'open\n", {}},
  };
  for (const Case& c : cases) {
    RecordSource source = RecordSource::fromText(c.text);
    ListReader reader(source, 7, "/data/s.tms");
    std::vector<float> values;
    float target = 0.0f;
    while (reader.readRealValue(target).status != ReadStatus::endOfInput) values.push_back(target);
    EXPECT_EQ(values, c.values) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace corrsum
