// An independent reading of a free-format number token, for the fuzz
// targets: the token is rewritten into the form that strtod reads ("1-2"
// becomes "1e-2", "2.5D-1" "2.5e-1", "1E" "1e0") and converted by the C
// library, which rounds correctly to double.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace corrsum::fuzz {

inline bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

/// The token as the C library writes it, or nothing when the token is not
/// sign, significand (digits with at most one point, at least one digit)
/// and optional exponent (a letter E, D or Q, an optional sign and digits,
/// or a sign and digits) with no byte left over.
inline std::optional<std::string> cFormOf(std::string_view token) {
  std::string c;
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) c += token[i++];
  bool digit = false, point = false;
  for (; i < token.size(); ++i) {
    if (isDigitByte(token[i])) {
      digit = true;
    } else if (token[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    c += token[i];
  }
  if (!digit) return std::nullopt;
  if (i == token.size()) return c;
  const char e = token[i];
  const bool letter = e == 'e' || e == 'E' || e == 'd' || e == 'D' || e == 'q' || e == 'Q';
  if (!letter && e != '+' && e != '-') return std::nullopt;
  c += 'e';
  if (letter) ++i;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) c += token[i++];
  const std::size_t exponentDigits = i;
  for (; i < token.size() && isDigitByte(token[i]); ++i) c += token[i];
  if (i != token.size()) return std::nullopt;
  if (i == exponentDigits) {
    if (!letter || c.back() == '+' || c.back() == '-') return std::nullopt;
    c += '0';  // a letter with nothing after it: exponent 0
  }
  return c;
}

struct ModelDouble {
  bool overflow = false;
  double value = 0.0;
};

/// strtod of a C form from cFormOf, which it reads whole.
inline ModelDouble modelDouble(const std::string& cForm) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(cForm.c_str(), &end);
  if (end != cForm.c_str() + cForm.size()) std::abort();
  return {std::isinf(value), value};
}

}  // namespace corrsum::fuzz
