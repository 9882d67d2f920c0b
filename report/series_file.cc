/*
 * Reads a series file line by line, handing each line alone to corrsum's ListReader so that a
 * value is accepted exactly as corrsum accepts it. A failure cause becomes a short reason with the
 * offending line quoted. Reading stops at the limit, at the end of the bytes, at the end-of-series
 * line, or at the first bad line.
 */
#include "report/series_file.h"

#include <cstddef>

#include "textio/list_reader.h"
#include "textio/record_source.h"

namespace corrsum::report {
namespace {

// Only spaces and tabs count as blank here.
bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::string reasonOf(const ReadResult& r) {
  switch (r.cause) {
    case ReadCause::quotedString:
    case ReadCause::longQuotedString: return "a quoted string is not a number";
    case ReadCause::parenthesis: return "a parenthesised value is not a number";
    case ReadCause::repeatWithoutCount:
    case ReadCause::repeatCountNotInteger: return "malformed repeat count";
    case ReadCause::numberConversion:
      return r.conversion == ConversionStatus::outOfRange ? "the number is beyond the single-precision range"
                                                          : "malformed number";
    case ReadCause::numberSyntax:
    case ReadCause::none: break;
  }
  return "malformed number";
}

std::string shown(std::string_view line) {
  std::string out = "\"";
  // At most 60 characters are shown, bytes below 0x20 as '?', and "..." marks a longer line.
  for (char c : line.substr(0, 60)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return out + (line.size() > 60 ? "...\"" : "\"");
}

}  // namespace

SeriesReadResult readSeries(std::string_view bytes, std::optional<long long> limit) {
  SeriesReadResult result;
  std::size_t pos = 0;
  int line = 0;
  // The limit is checked before each line, so a limit of 0 reads nothing.
  while (pos < bytes.size() && (!limit || static_cast<long long>(result.values.size()) < *limit)) {
    ++line;
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view text = bytes.substr(pos, end - pos);
    // On a last line without a newline, pos becomes size + 1, which ends the loop.
    pos = end + 1;
    // A CRLF line loses its carriage return before it is read or compared.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text == "\x1a") break;
    // One record at a time through corrsum's own reader, so that every
    // spelling it takes is taken here and the line of a fault is known.
    RecordSource source = RecordSource::fromText(std::string(text));
    ListReader reader(source, 7, "series");
    float value = 0.0f;
    const ReadResult r = reader.readRealValue(value);
    // A null value still takes a place in the series, as 0.0.
    if (r.status == ReadStatus::value || r.status == ReadStatus::nullValue) {
      result.values.push_back(r.status == ReadStatus::value ? value : 0.0f);
    } else if (r.status == ReadStatus::endOfInput && isBlank(text)) {
      continue;
    } else {
      // On a non-blank line where the reader found no value, the reason reads as a quoted string.
      result.faultLine = line;
      result.fault = (r.status == ReadStatus::endOfInput ? std::string("a quoted string is not a number")
                                                         : reasonOf(r)) +
                     ": " + shown(text);
      return result;
    }
  }
  return result;
}

}  // namespace corrsum::report
