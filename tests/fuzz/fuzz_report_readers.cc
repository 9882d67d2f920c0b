// The report's series and curve readers. The first byte picks the reader
// (and the column of a series); the rest is the file. Whatever they accept
// is checked against a model built from the raw lines: every series value
// is the float strtod makes of its line, every curve point holds the
// doubles strtod makes of its fields, finite and in the order a curve
// keeps. Whatever they refuse names a line that exists, in one line of
// text.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "report/files/curve_file.h"
#include "report/files/series_file.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The lines as the readers cut them: at LF, one CR before it dropped, and
// nothing after a line that is exactly 0x1A.
std::vector<std::string> linesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    const bool hasLineFeed = end != std::string_view::npos;
    if (!hasLineFeed) end = bytes.size();
    std::string line(bytes.substr(pos, end - pos));
    if (hasLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\x1a") break;
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

bool oneLineOfText(const std::string& message) {
  for (const char c : message)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return !message.empty();
}

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// strtod on the whole of `text`, or false when it takes less than all.
bool strtodWhole(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

void checkSeries(std::string_view bytes, const std::string& column) {
  corrsum::report::SeriesReadOptions options;
  options.column = column;
  const corrsum::report::SeriesReadResult r = corrsum::report::readSeries(bytes, options);
  const std::vector<std::string> lines = linesOf(bytes);
  if (!r.ok()) {
    FUZZ_CHECK(r.faultLine == -1 || (r.faultLine >= 1 && static_cast<std::size_t>(r.faultLine) <= lines.size()));
    FUZZ_CHECK(oneLineOfText(r.fault));
    return;
  }
  if (!column.empty()) return;  // one value a line is what the model below knows
  std::size_t next = 0;
  bool first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string text = trimmed(lines[i]);
    if (text.empty() || text.front() == '#') continue;
    if (first && r.headerLine != 0) {
      FUZZ_CHECK(static_cast<std::size_t>(r.headerLine) == i + 1);
      first = false;
      continue;
    }
    first = false;
    FUZZ_CHECK(next < r.values.size());
    // A plain decimal only: strtod would also take hexadecimal, inf, nan.
    FUZZ_CHECK(text.find_first_not_of("0123456789+-.eE") == std::string::npos);
    double value = 0.0;
    FUZZ_CHECK(strtodWhole(text, value));
    const float expected = static_cast<float>(value);
    FUZZ_CHECK(std::isfinite(expected));
    FUZZ_CHECK(std::memcmp(&expected, &r.values[next], sizeof expected) == 0);
    ++next;
  }
  FUZZ_CHECK(next == r.values.size());
}

void checkCurve(std::string_view bytes) {
  const corrsum::report::CurveReadResult r = corrsum::report::readCurve(bytes);
  const std::vector<std::string> lines = linesOf(bytes);
  if (!r.ok()) {
    FUZZ_CHECK(r.faultLine >= 1 && static_cast<std::size_t>(r.faultLine) <= lines.size());
    FUZZ_CHECK(oneLineOfText(r.fault));
    return;
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].size() == 30);
    if (i > 0 && lines[i] == lines[i - 1]) continue;
    FUZZ_CHECK(next < r.points.size());
    double lnR = 0.0, lnC = 0.0;
    FUZZ_CHECK(strtodWhole(trimmed(lines[i].substr(0, 15)), lnR));
    FUZZ_CHECK(strtodWhole(trimmed(lines[i].substr(15)), lnC));
    FUZZ_CHECK(lnR == r.points[next].lnR && lnC == r.points[next].lnC);
    FUZZ_CHECK(std::isfinite(lnR) && std::isfinite(lnC) && lnC <= 0.0);
    if (next > 0) FUZZ_CHECK(lnR > r.points[next - 1].lnR && lnC >= r.points[next - 1].lnC);
    ++next;
  }
  FUZZ_CHECK(next == r.points.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: checkSeries(bytes, ""); break;
    case 1: checkSeries(bytes, "2"); break;
    case 2: checkSeries(bytes, "x"); break;
    default: checkCurve(bytes); break;
  }
  return 0;
}
