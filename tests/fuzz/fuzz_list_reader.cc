// The free-format readers over arbitrary input: every read ends with one of
// its statuses, leaves its target alone unless it read a value, and never
// loops or waits at the end of the input. A one-line input whose first
// value is a well-formed number gives that number as the C library reads
// it, rounded through double to float.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/decimal_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "textio/list_reader.h"
#include "textio/record_source.h"

namespace {

using corrsum::ReadStatus;

constexpr std::int32_t kIntegerSentinel = 0x5EED;
constexpr float kRealSentinel = 12345.5f;

// Reads values until the input is used up; the first byte of the input
// picks integer or real targets, or both in turn.
void readAll(std::string_view input, unsigned mode) {
  corrsum::RecordSource source = corrsum::RecordSource::fromText(std::string(input));
  corrsum::ListReader reader(source, 7, "/fuzz/series.tms");
  // Each read takes at least one record, so there are at most this many.
  const std::size_t reads = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 2;
  for (std::size_t n = 0; n < reads; ++n) {
    const bool integer = mode == 0 || (mode == 2 && n % 2 == 0);
    ReadStatus status;
    if (integer) {
      std::int32_t target = kIntegerSentinel;
      status = reader.readIntegerValue(target).status;
      if (status != ReadStatus::value) FUZZ_CHECK(target == kIntegerSentinel);
    } else {
      float target = kRealSentinel;
      status = reader.readRealValue(target).status;
      if (status != ReadStatus::value) FUZZ_CHECK(std::memcmp(&target, &kRealSentinel, sizeof target) == 0);
    }
    FUZZ_CHECK(status != ReadStatus::readError && status != ReadStatus::recordTooLong);
    if (status == ReadStatus::endOfInput) return;
  }
  FUZZ_CHECK(false);  // more reads than the input has records
}

// The first value of a single line, when it is a plain decimal number.
void crossCheckFirstValue(std::string_view line) {
  if (line.find_first_of("\n\x1a") != std::string_view::npos) return;
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return;
  std::size_t end = start;
  while (end < line.size() && std::string_view(" \t,/").find(line[end]) == std::string_view::npos) ++end;
  const std::string_view token = line.substr(start, end - start);
  for (char c : token)
    if (!corrsum::fuzz::isDigitByte(c) && std::string_view("+-.EeDdQq").find(c) == std::string_view::npos) return;
  const std::optional<std::string> cForm = corrsum::fuzz::cFormOf(token);
  if (!cForm) return;
  const corrsum::fuzz::ModelDouble model = corrsum::fuzz::modelDouble(*cForm);
  const float expected = static_cast<float>(model.value);

  corrsum::RecordSource source = corrsum::RecordSource::fromText(std::string(line));
  corrsum::ListReader reader(source, 7, "/fuzz/series.tms");
  float target = kRealSentinel;
  const corrsum::ReadResult result = reader.readRealValue(target);
  if (model.overflow || std::isinf(expected)) {
    FUZZ_CHECK(result.status == ReadStatus::conversionError);
  } else {
    FUZZ_CHECK(result.status == ReadStatus::value);
    FUZZ_CHECK(std::memcmp(&target, &expected, sizeof target) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  readAll(input, data[0] % 3u);
  crossCheckFirstValue(input);
  return 0;
}
