// The number tokenizer and its conversions. Where a token ends and whether
// it is well formed are checked against their byte rules; the value of every
// well-formed token that the C library can also read is cross-checked
// against strtod (correctly rounded to double), then rounded to float for a
// real target and truncated for an integer one, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/fuzz/decimal_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "textio/number_token.h"

namespace {

using corrsum::ConversionStatus;
using corrsum::fuzz::isDigitByte;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool allowedByte(char c) {
  return isDigitByte(c) || std::string_view("+-.EeDdQq").find(c) != std::string_view::npos;
}

// An integer-form token: optional sign in front, digits, any length.
bool isPlainInteger(std::string_view token) {
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) token.remove_prefix(1);
  if (token.empty()) return false;
  for (char c : token)
    if (!isDigitByte(c)) return false;
  return true;
}

// The integer a plain integer token stands for, if it is a 32-bit value.
bool int32Of(std::string_view token, std::int32_t& value) {
  const bool negative = token[0] == '-';
  if (token[0] == '+' || token[0] == '-') token.remove_prefix(1);
  std::int64_t magnitude = 0;
  for (char c : token) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > (std::int64_t{1} << 31)) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

void checkToken(std::string_view token) {
  const corrsum::TokenScan scan = corrsum::scanNumberToken(token);
  FUZZ_CHECK(scan.position <= token.size());
  if (scan.syntax != corrsum::TokenSyntax::valid) return;
  FUZZ_CHECK(scan.position == token.size());
  bool anyDigit = false;
  for (char c : token) {
    FUZZ_CHECK(allowedByte(c));
    anyDigit = anyDigit || isDigitByte(c);
  }
  FUZZ_CHECK(anyDigit);
  const bool realForm = token.find_first_of(".EeDdQq") != std::string_view::npos;
  FUZZ_CHECK((scan.form == corrsum::TokenForm::realForm) == realForm);
  FUZZ_CHECK(corrsum::isIntegerOfIntegerForm(token) == isPlainInteger(token));

  const corrsum::DoubleConversion asDouble = corrsum::convertDouble(token);
  const corrsum::RealConversion asReal = corrsum::convertReal(token);
  const corrsum::IntegerConversion asInteger = corrsum::convertInteger(token);
  const std::optional<std::string> cForm = corrsum::fuzz::cFormOf(token);
  if (!cForm) {
    // Bytes after the exponent, or a significand without a digit.
    FUZZ_CHECK(asDouble.status != ConversionStatus::converted);
    FUZZ_CHECK(asReal.status != ConversionStatus::converted);
    return;
  }
  const corrsum::fuzz::ModelDouble model = corrsum::fuzz::modelDouble(*cForm);
  if (model.overflow) {
    FUZZ_CHECK(asDouble.status == ConversionStatus::outOfRange);
    FUZZ_CHECK(asReal.status == ConversionStatus::outOfRange);
  } else {
    FUZZ_CHECK(asDouble.status == ConversionStatus::converted);
    FUZZ_CHECK(sameBits(asDouble.value, model.value));
    const float rounded = static_cast<float>(model.value);
    if (std::isinf(rounded)) {
      FUZZ_CHECK(asReal.status == ConversionStatus::outOfRange);
    } else {
      FUZZ_CHECK(asReal.status == ConversionStatus::converted);
      FUZZ_CHECK(sameBits(asReal.value, rounded));
    }
  }

  if (!realForm) {
    std::int32_t value = 0;
    if (!isPlainInteger(token)) {
      FUZZ_CHECK(asInteger.status == ConversionStatus::innerSign);
    } else if (int32Of(token, value)) {
      FUZZ_CHECK(asInteger.status == ConversionStatus::converted && asInteger.value == value);
    } else {
      FUZZ_CHECK(asInteger.status == ConversionStatus::outOfRange);
    }
  } else if (model.overflow) {
    FUZZ_CHECK(asInteger.status == ConversionStatus::outOfRange);
  } else {
    // Truncated toward zero to 64 bits, the low 32 bits read as signed.
    const double truncated = std::trunc(model.value);
    const std::int32_t expected =
        std::fabs(truncated) >= 0x1p63
            ? 0
            : static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(
                  static_cast<std::int64_t>(truncated))));
    FUZZ_CHECK(asInteger.status == ConversionStatus::converted && asInteger.value == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every token of the input in turn, each ended where the reader ends it.
  for (;;) {
    const std::size_t end = corrsum::numberTokenEnd(text);
    FUZZ_CHECK(end <= text.size());
    for (std::size_t i = 0; i < end; ++i) FUZZ_CHECK(!corrsum::endsNumberToken(text[i]));
    FUZZ_CHECK(end == text.size() || corrsum::endsNumberToken(text[end]));
    checkToken(text.substr(0, end));
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
