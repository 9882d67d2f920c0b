#include "report/files/curve_file.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "report/files/input_failure.h"
#include "textio/input_bytes.h"
#include "textio/record_source.h"

namespace corrsum::report {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The token must be a whole number in the writer's spelling; from_chars on
// its own would also take "inf", "nan" or hexadecimal-free junk prefixes,
// so the shape is checked first and the conversion only fills in the value.
bool isDecimalToken(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  const std::size_t intStart = i;
  while (i < t.size() && isDigit(t[i])) ++i;
  if (i == intStart) return false;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t expStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == expStart) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<double> parseCurveField(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t last = field.find_last_not_of(' ');
  const std::string_view token = field.substr(first, last - first + 1);
  if (token.find(' ') != std::string_view::npos) return std::nullopt;
  if (token == "Infinity") return HUGE_VAL;
  if (token == "-Infinity") return -HUGE_VAL;
  if (token == "NaN") return std::nan("");
  if (!isDecimalToken(token)) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // A decimal beyond the double range is no value a curve row can hold.
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

CurveReadResult readCurve(std::string_view bytes) {
  CurveReadResult result;
  // The records of corrsum's own reader: a CR before the LF is part of the
  // line end, a line that is exactly 0x1A ends the file.
  RecordSource source = RecordSource::fromText(std::string(bytes));
  std::string row, previousRow;
  std::string previousLnRField;
  CurvePoint previous;
  bool havePrevious = false;
  for (int line = 1;; ++line) {
    const RecordStatus status = source.next(row);
    if (status == RecordStatus::endOfInput) break;
    const auto stop = [&](std::string reason) {
      result.faultLine = line;
      result.fault = std::move(reason);
      return result;
    };
    if (status != RecordStatus::record) return stop("the row cannot be held");
    if (row.size() != static_cast<std::size_t>(kCurveRowWidth)) {
      return stop("a row is 30 columns, this one is " + std::to_string(row.size()) + ": " + quotedForMessage(row));
    }
    if (havePrevious && row == previousRow) continue;
    CurvePoint point;
    for (int f = 0; f < 2; ++f) {
      const std::string_view text =
          std::string_view(row).substr(static_cast<std::size_t>(f * kCurveFieldWidth), kCurveFieldWidth);
      const std::optional<double> value = parseCurveField(text);
      const std::string name = std::string(f == 0 ? "ln r" : "ln C") + " (columns " + (f == 0 ? "1-15" : "16-30") + ")";
      if (!value) return stop(name + " is not a number: " + quotedForMessage(text));
      // A curve of counted pairs has finite logarithms only; corrsum ends
      // its run rather than write another.
      if (!std::isfinite(*value)) return stop(name + " is not finite: " + quotedForMessage(row));
      (f == 0 ? point.lnR : point.lnC) = *value;
    }
    if (point.lnC > 0.0) return stop("ln C is above 0, C above 1: " + quotedForMessage(row));
    if (havePrevious) {
      // corrsum samples ever larger bins, so only a repeated row keeps ln r.
      if (!(point.lnR > previous.lnR)) {
        return stop("ln r does not increase: " + quotedForMessage(row.substr(0, kCurveFieldWidth)) + " follows " +
                    quotedForMessage(previousLnRField));
      }
      // C(r) counts the pairs closer than r: a larger r never counts fewer.
      if (point.lnC < previous.lnC) return stop("ln C falls as ln r rises: " + quotedForMessage(row));
    }
    previous = point;
    previousRow = row;
    previousLnRField = row.substr(0, kCurveFieldWidth);
    havePrevious = true;
    result.points.push_back(point);
  }
  return result;
}

CurveFile readCurveFile(const std::string& path) {
  InputBytes input = readInputBytes(path, kCurveFileLimit);
  switch (input.status) {
    case InputStatus::read: break;
    case InputStatus::openRefused:
    case InputStatus::readRefused:
    case InputStatus::notEnoughMemory: return inputFailure(path, input);
    case InputStatus::beyondLimit:
      return Failed{path + (input.stream ? ": gives more than " + sizeText(kCurveFileLimit) +
                                               "; a curve file of corrsum is at most that"
                                         : ": is " + sizeText(input.size) + "; a curve file of corrsum is at most " +
                                               sizeText(kCurveFileLimit))};
  }
  CurveReadResult curve;
  try {
    curve = readCurve(input.bytes);
  } catch (const std::bad_alloc&) {
    return Failed{"not enough memory to read " + path + " (" + sizeText(input.size) + ")", Failed::Kind::memory};
  }
  if (!curve.ok()) {
    std::string why = path + ": line " + std::to_string(curve.faultLine) + ": malformed row: " + curve.fault;
    return CurveFile(Failed{std::move(why)}, std::move(curve));
  }
  return curve;
}

}  // namespace corrsum::report
