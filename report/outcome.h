// How every part of the report says that something failed: it returns an
// Outcome, the value it made or a Failed holding one line of text that
// names what is wrong and where. Only the program's front end adds its own
// name to that line and prints it, so a library never prints and a message
// reads the same from every caller.
#pragma once

#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>

namespace corrsum::report {

/// Why something failed: one line without the program's name and without
/// a line end, such as "c2.dat: line 2: malformed row: \"x\"". `kind` lets
/// a caller with kinds of its own (Python's exceptions) tell a refusal of
/// the system (with its errno in `systemError`) and memory that ran out
/// from input that is wrong.
struct Failed {
  enum class Kind { invalid, system, memory };
  std::string why;
  Kind kind = Kind::invalid;
  int systemError = 0;
};

/// The value of a call that may fail, or its Failed. A failure may keep
/// what was made before it (the rows read before a bad one) for a caller
/// that reports that too; `value()` then gives it.
///
///   Outcome<int> half(int n) { return n % 2 ? Outcome<int>(Failed{"odd"}) : Outcome<int>(n / 2); }
///   half(4) holds 2; half(3) holds Failed{"odd"}, and !half(3).
template <typename T = std::monostate>
class Outcome {
 public:
  Outcome()
    requires std::is_same_v<T, std::monostate>
  = default;
  Outcome(T value) : value_(std::move(value)) {}
  Outcome(Failed failed) : failed_(std::move(failed)) {}
  Outcome(Failed failed, T partial) : value_(std::move(partial)), failed_(std::move(failed)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  /// The value, or what was made before the failure.
  const T& value() const& { return value_; }
  T& value() & { return value_; }
  T&& value() && { return std::move(value_); }
  const T& operator*() const& { return value_; }
  T& operator*() & { return value_; }
  const T* operator->() const { return &value_; }
  T* operator->() { return &value_; }
  /// The failure; only when !ok().
  const Failed& failure() const { return *failed_; }
  /// Its text; only when !ok().
  const std::string& why() const { return failed_->why; }

 private:
  T value_{};
  std::optional<Failed> failed_;
};

}  // namespace corrsum::report
