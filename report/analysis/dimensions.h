// The embedding dimensions of an analysis: sorted, distinct, each within
// what the engine counts. Made once where the dimensions come in (the
// command line, the Python module) and passed on as they are, so that no
// later stage sorts, removes repeats or looks for the largest again.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <span>
#include <vector>

namespace corrsum::report {

class Dimensions {
 public:
  /// The smallest and the largest embedding dimension the engine counts.
  static constexpr int kSmallest = 1;
  static constexpr int kLargest = 50;

  /// What is wrong with a list of dimensions, and the first value at fault
  /// (in the list's order): {3, 1, 3} is `repeated` at 3; {2, 0} is
  /// `outOfRange` at 0; {} is `empty`.
  struct Check {
    enum Problem { none, empty, outOfRange, repeated };
    Problem problem = none;
    int value = 0;
  };

  /// No dimension (an analysis refuses it; see checkSeries).
  Dimensions() = default;

  /// The dimensions of `given` in increasing order, when check(given)
  /// finds nothing wrong: {3, 1, 2} gives {1, 2, 3}; {1, 1} nothing.
  static std::optional<Dimensions> of(std::span<const int> given);
  /// The first fault of `given`, scanning it in order.
  static Check check(std::span<const int> given);
  /// smallest .. largest (both within kSmallest .. kLargest, smallest <=
  /// largest): between(1, 4) is {1, 2, 3, 4}.
  static Dimensions between(int smallest, int largest);

  std::span<const int> values() const { return values_; }
  operator std::span<const int>() const { return values_; }  // NOLINT: a Dimensions is a list of dimensions
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  int operator[](std::size_t i) const { return values_[i]; }
  /// The smallest and the largest; the dimensions must not be empty.
  int smallest() const { return values_.front(); }
  int largest() const { return values_.back(); }
  std::vector<int>::const_iterator begin() const { return values_.begin(); }
  std::vector<int>::const_iterator end() const { return values_.end(); }
  bool operator==(const Dimensions&) const = default;

 private:
  explicit Dimensions(std::vector<int> sorted) : values_(std::move(sorted)) {}
  std::vector<int> values_;
};

}  // namespace corrsum::report
