/*
 * Turns series text into float values. readRecords pulls lines from a RecordSource, skips blank
 * and '#' lines, and takes at most one header before any data. It picks one field per line with
 * fieldsOf, checks it with isPlainDecimal and converts it with convertReal. The first fault stops
 * the read and returns what was read so far. readSeriesFile and readSeriesText load the bytes with
 * readInputBytes under kSeriesStreamLimit and word load failures through seriesInputFailure;
 * seriesColumns looks only at the first line that is neither blank nor a comment.
 */
#include "report/files/series_file.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <optional>

#include "report/files/input_failure.h"
#include "textio/input_bytes.h"
#include "textio/number_token.h"
#include "textio/record_source.h"

namespace corrsum::report {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fields of a line: blanks and tabs separate, and so does one comma or
// semicolon with blanks around it; two in a row enclose an empty field.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < line.size() && isBlank(line[i])) ++i;
  };
  skipBlanks();
  if (i == line.size()) return fields;
  // Traced for "1,2,": field "1", comma taken, field "2", comma taken at the end of the line, then
  // an empty field, giving {"1", "2", ""}.
  for (;;) {
    const std::size_t start = i;
    while (i < line.size() && !isBlank(line[i]) && line[i] != ',' && line[i] != ';') ++i;
    fields.push_back(line.substr(start, i - start));
    skipBlanks();
    if (i == line.size()) return fields;
    // In "a ; b" the blanks on both sides of the separator are skipped. A second separator right
    // after stops the next field scan at once, so it yields an empty field.
    if (line[i] == ',' || line[i] == ';') {
      ++i;
      skipBlanks();
      if (i == line.size()) {
        fields.push_back({});  // "1,2," ends in an empty field
        return fields;
      }
    }
  }
}

// A sign, digits with at most one point (at least one digit), then an
// optional exponent after E or e with its own sign and digits.
bool isPlainDecimal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  }
  // "." and "+e5" have no digit and fail here; "7." and ".5" pass.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    // "1e" and "1e+" fail: an exponent mark needs at least one digit after it.
    if (i == start) return false;
  }
  // Anything left over fails, so "1-2" stops at '-' and is rejected.
  return i == t.size();
}

// What a field that is not a plain decimal looks like to a reader of the
// message.
std::string_view whyNotANumber(std::string_view field) {
  if (field.empty()) return "an empty field is not a number";
  const char first = field.front();
  if (first == '\'' || first == '"') return "a quoted string is not a number";
  // The checks run in order and the first match gives the reason. A leading point is passed over,
  // so ".TRUE." counts as a logical value, as "T" does.
  const std::string_view letters = field.substr(first == '.' ? 1 : 0);
  if (!letters.empty() && (letters.front() == 'T' || letters.front() == 't' || letters.front() == 'F' ||
                           letters.front() == 'f'))
    return "a logical value is not a number";
  if (field.find('*') != std::string_view::npos) return "a repeat count is not a number";
  if (field.find('/') != std::string_view::npos) return "a slash is not a number";
  // Reached by a field the general scanner accepts but isPlainDecimal rejected; any other field is
  // called malformed.
  if (scanNumberToken(field).syntax == TokenSyntax::valid) return "not a plain decimal number";
  return "malformed number";
}

// Reads the series off the records of `source`.
SeriesReadResult readRecords(RecordSource source, const SeriesReadOptions& options) {
  SeriesReadResult result;
  // The column wanted, as an index into a line's fields; by name only once
  // the header is known.
  std::optional<std::size_t> column;
  // Only an all-digit option is a column number; "x2" or "-1" is looked up among the header's
  // names.
  const bool byNumber = !options.column.empty() && options.column.find_first_not_of("0123456789") == std::string::npos;
  if (byNumber) {
    // More than nine digits is taken as 0 and refused with "0"; nine digits keep stoull well
    // within range.
    const unsigned long long number = options.column.size() > 9 ? 0 : std::stoull(options.column);
    if (number == 0) {
      // -1 marks a fault of the whole file, so readSeriesFile prints no line number for it.
      result.faultLine = -1;
      result.fault = "--column " + options.column + ": columns are counted from 1";
      return result;
    }
    column = static_cast<std::size_t>(number - 1);
  }
  // Each fault returns a copy of result, so the values and header read before the bad line go back
  // with it.
  const auto stop = [&](int line, std::string fault) {
    result.faultLine = line;
    result.fault = std::move(fault);
    return result;
  };

  std::string record;
  bool seenData = false;
  // line counts every record, blank and comment ones too, so reported lines are the file's own
  // 1-based lines; the limit counts only values.
  for (int line = 1; !options.limit || static_cast<long long>(result.values.size()) < *options.limit; ++line) {
    const RecordStatus status = source.next(record);
    if (status == RecordStatus::endOfInput) break;
    if (status != RecordStatus::record) return stop(line, "the line cannot be held");
    const std::size_t first = record.find_first_not_of(" \t");
    if (first == std::string::npos || record[first] == '#') continue;
    // The line has a non-blank byte, so fields holds at least one element for fields.front()
    // below.
    const std::vector<std::string_view> fields = fieldsOf(record);

    // Only the first non-comment line can be the header, and only if its first field is not a
    // plain decimal; a later such line goes on to the data checks and faults.
    if (!seenData && result.headerLine == 0 && !isPlainDecimal(fields.front())) {
      result.header = record;
      result.headerLine = line;
      if (!options.column.empty() && !byNumber) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
          std::string_view name = fields[i];
          // Quotes come off only when the same quote byte opens and closes the name, so "\"x\""
          // matches x and "\"x'" does not.
          if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
          if (name == options.column) {
            column = i;
            break;
          }
        }
        if (!column) return stop(line, "the header names no column " + quotedForMessage(options.column) + ": " + quotedForMessage(record));
      }
      continue;
    }
    seenData = true;
    if (!options.column.empty() && !column) {
      return stop(line, "--column " + quotedForMessage(options.column) + " names a column, but the file has no header");
    }

    std::string_view field;
    if (column) {
      // Checked per line, since lines may differ in field count: column 3 on "0 1.5" stops with
      // "no column 3, the line has 2".
      if (*column >= fields.size()) {
        return stop(line, "no column " + std::to_string(*column + 1) + ", the line has " +
                              std::to_string(fields.size()) + ": " + quotedForMessage(record));
      }
      field = fields[*column];
    } else if (fields.size() > 1) {
      return stop(line, "the line holds " + std::to_string(fields.size()) +
                            " fields; choose the series with --column: " + quotedForMessage(record));
    } else {
      field = fields.front();
    }
    if (!isPlainDecimal(field)) return stop(line, std::string(whyNotANumber(field)) + ": " + quotedForMessage(field));
    const RealConversion value = convertReal(field);
    if (value.status != ConversionStatus::converted)
      return stop(line, "the number is beyond the single-precision range: " + quotedForMessage(field));
    result.values.push_back(value.value);
  }
  return result;
}

// The failure of a series file's bytes that were not read whole, as every
// reader of a series words it, or nothing when they were.
std::optional<Failed> seriesInputFailure(const std::string& path, const InputBytes& input) {
  // Open, read and memory failures take inputFailure's wording; only a stream over
  // kSeriesStreamLimit gets the series message.
  switch (input.status) {
    case InputStatus::read: return std::nullopt;
    case InputStatus::openRefused:
    case InputStatus::readRefused:
    case InputStatus::notEnoughMemory: return inputFailure(path, input);
    case InputStatus::beyondLimit:
      return Failed{path + ": more than " + sizeText(kSeriesStreamLimit) +
                    " of series text; that is more than the analysis can use (use a file, with --points)"};
  }
  // Reached only for a status outside the listed cases.
  return std::nullopt;
}

}  // namespace

SeriesReadResult readSeries(std::string_view bytes, const SeriesReadOptions& options) {
  return readRecords(RecordSource::fromText(std::string(bytes)), options);
}

SeriesText readSeriesText(const std::string& path) {
  InputBytes input = readInputBytes(path, kSeriesStreamLimit);
  if (std::optional<Failed> failed = seriesInputFailure(path, input)) return std::move(*failed);
  return std::move(input.bytes);
}

SeriesColumns seriesColumns(std::string_view bytes) {
  SeriesColumns columns;
  RecordSource source = RecordSource::fromText(std::string(bytes));
  std::string record;
  // Ends at the input's end, at an unreadable record, or at the first line that is neither blank
  // nor comment; count stays 0 in the first two cases.
  while (source.next(record) == RecordStatus::record) {
    const std::size_t first = record.find_first_not_of(" \t");
    if (first == std::string::npos || record[first] == '#') continue;
    const std::vector<std::string_view> fields = fieldsOf(record);
    columns.count = fields.size();
    // The names are unquoted by the same rule readRecords uses to match --column.
    if (!isPlainDecimal(fields.front())) {
      for (std::string_view name : fields) {
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
          name = name.substr(1, name.size() - 2);
        columns.names.emplace_back(name);
      }
    }
    break;
  }
  return columns;
}

SeriesFile readSeriesFile(const std::string& path, const SeriesReadOptions& options) {
  InputBytes input = readInputBytes(path, kSeriesStreamLimit);
  if (std::optional<Failed> failed = seriesInputFailure(path, input)) return std::move(*failed);
  SeriesReadResult series;
  // The values, records and fields grow here beyond the loaded text; on bad_alloc the partial
  // series is dropped, not returned.
  try {
    series = readRecords(RecordSource::fromText(std::move(input.bytes)), options);
  } catch (const std::bad_alloc&) {
    // The values alone may not fit where the text did: no analysis of a
    // part of the series.
    return Failed{"not enough memory to read " + path + " (" + sizeText(input.size) + ")", Failed::Kind::memory};
  }
  if (!series.ok()) {
    // faultLine -1 adds no line part: "s.txt: --column 0: columns are counted from 1".
    std::string why = path + (series.faultLine > 0 ? ": line " + std::to_string(series.faultLine) : "") + ": " +
                      series.fault;
    // Pairing the failure with series keeps the values and header read before the fault.
    return SeriesFile(Failed{std::move(why)}, std::move(series));
  }
  return series;
}

}  // namespace corrsum::report
